// The files of one of the class view's workers: the page runs several
// workers side by side, each taking the class's files from one queue the
// page keeps. A worker asks for a few files ahead of the one it runs on, so
// that the page's reading of the next ones overlaps its run, and runs them
// in the order they arrive; the page answers each ask with a file or with
// the end of the queue. It asks for them in batches, once half of those it
// holds have been run, so that the page's thread is asked seldom and never
// lets a worker wait between two files.
'use strict';

/**
 * A file as the page sends it.
 * @typedef {object} SummaryFile
 * @property {string} name
 * @property {Uint8Array | null} bytes null when the page could not read it
 * @property {number} [refusal] why a file of an archive gave no bytes (GaikakuConstants.archive.faults), or 0
 */

class SummarySchedule {
  /**
   * @param {number} readAhead how many files are asked for ahead of the one run on next
   */
  constructor(readAhead) {
    /** @private */
    this.readAhead = readAhead;
    /** @private The asks the page has not answered yet. */
    this.unanswered = 0;
    /** @private @type {{ index: number, file: SummaryFile }[]} The files arrived and not run yet. */
    this.arrived = [];
    /** @private Whether the page's queue has run out. */
    this.ended = false;
  }

  /** @returns {number} how many files to ask for now: none, or a batch of at least half the files held ahead */
  toAsk() {
    if (this.ended) return 0;
    const missing = Math.max(0, this.readAhead - this.unanswered - this.arrived.length);
    const asks = missing >= Math.max(1, Math.floor(this.readAhead / 2)) ? missing : 0;
    this.unanswered += asks;
    return asks;
  }

  /**
   * An ask answered with a file.
   * @param {number} index
   * @param {SummaryFile} file
   */
  arrive(index, file) {
    this.unanswered--;
    this.arrived.push({ index, file });
  }

  /** An ask answered with the end of the queue: no more are asked. */
  end() {
    this.unanswered--;
    this.ended = true;
  }

  /** @returns {{ index: number, file: SummaryFile } | null} the file to run on next, once one has arrived */
  take() {
    return this.arrived.shift() || null;
  }

  /** @returns {boolean} whether the queue has ended and every file from it has been taken */
  finished() {
    return this.ended && this.unanswered === 0 && this.arrived.length === 0;
  }
}
