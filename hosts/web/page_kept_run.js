// The run kept over a reload: the keys of the run, as the compact script a
// picture carries, kept for this tab whenever the page waits, so that a
// reload, back and forward or a swipe away and back types them again at
// once. Without storage (a private window of some browsers) nothing is kept.
'use strict';

class PageKeptRun {
  /**
   * @param {PageState} state
   * @param {() => Storage} storage the tab's storage; it may throw, as reading sessionStorage can
   */
  constructor(state, storage) {
    /** @private */
    this.state = state;
    /** @private */
    this.storage = storage;
    /** @private The script kept last. */
    this.keys = '';
    /** @private @type {Uint8Array | null} The script read back, until the program takes it. */
    this.read = null;
  }

  /** @returns {string} the name the keys are kept under */
  static get item() {
    return 'gaikaku-keys';
  }

  /**
   * Keeps the run's keys; '' keeps none.
   * @param {string} script
   */
  keep(script) {
    this.keys = script;
    try {
      if (script) this.storage().setItem(PageKeptRun.item, script);
      else this.storage().removeItem(PageKeptRun.item);
    } catch (e) {
      // no storage: nothing is kept
    }
  }

  /** @returns {number} the size of the kept script in UTF-8, read for copyKept */
  keptSize() {
    try {
      this.read = new TextEncoder().encode(this.storage().getItem(PageKeptRun.item) || '');
    } catch (e) {
      this.read = new Uint8Array(0);
    }
    return this.read.length;
  }

  /**
   * Copies the kept script into the program's memory.
   * @param {Uint8Array} heap
   * @param {number} address
   */
  copyKept(heap, address) {
    heap.set(/** @type {Uint8Array} */ (this.read), address);
    this.read = null;
  }

  /**
   * @returns {boolean} whether a figure is under way: from the first key
   *     after the instruction screen until the end of the program
   */
  inProgress() {
    return this.keys !== '' && !this.state.finished;
  }

  /**
   * Before the page is left with a figure under way, the browser asks, in
   * words of its own; older ones want a text set.
   * @param {BeforeUnloadEvent} e
   */
  onLeaving(e) {
    if (!this.inProgress()) return;
    e.preventDefault();
    e.returnValue = 'かいている図があります。';
  }
}
