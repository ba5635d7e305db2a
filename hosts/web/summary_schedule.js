// The order of the class view's worker's files: the lesson runs on them in
// the order they were opened, each asked of the page a few ahead of the one
// it runs on, so that reading the next ones and the page's drawing of the
// last overlap the run.
'use strict';

/**
 * A file as the page sends it.
 * @typedef {object} SummaryFile
 * @property {string} name
 * @property {Uint8Array | null} bytes null when the page could not read it
 */

class SummarySchedule {
  /**
   * @param {number} count the files
   * @param {number} readAhead how many files are asked for ahead of the one run on next
   */
  constructor(count, readAhead) {
    /** @private */
    this.count = count;
    /** @private */
    this.readAhead = readAhead;
    /** @private The files asked for so far. */
    this.asked = 0;
    /** @private The file the lesson runs on next. */
    this.next = 0;
    /** @private @type {Map<number, SummaryFile>} */
    this.arrived = new Map();
  }

  /** @returns {number[]} the files to ask for now */
  toAsk() {
    const asks = [];
    while (this.asked < this.count && this.asked < this.next + this.readAhead) asks.push(this.asked++);
    return asks;
  }

  /**
   * @param {number} index
   * @param {SummaryFile} file
   */
  arrive(index, file) {
    this.arrived.set(index, file);
  }

  /** @returns {{ index: number, file: SummaryFile } | null} the next file in order, once it has arrived */
  take() {
    const index = this.next;
    const file = this.arrived.get(index);
    if (!file) return null;
    this.arrived.delete(index);
    this.next++;
    return { index, file };
  }

  /** @returns {boolean} whether every file has been taken */
  finished() {
    return this.next >= this.count;
  }
}
