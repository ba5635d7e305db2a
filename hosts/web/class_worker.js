// The class view's worker: the page's own WebAssembly started a second time,
// away from the page's thread, from the texts the page carries (the worker's
// scripts, the program's constants and the program's loader). The page reads
// each file for it, as it asks, since WebKit lets no worker of a page opened
// from disk read a file.
'use strict';

/**
 * What the worker says, one message at a time (summary_worker.js).
 * @typedef {object} WorkerMessage
 * @property {string} [fault] the program could not run
 * @property {Uint8Array<ArrayBuffer>} [header] the class table's first bytes
 * @property {number} [most] the most bytes of a file worth sending
 * @property {number} [next] the file it asks for
 * @property {boolean} [done] every file is done
 * @property {number} [index] the file it ran on
 * @property {CardResult} [card]
 * @property {Uint8Array<ArrayBuffer>} [row]
 * @property {ImageBitmap} [bitmap]
 * @property {ArrayBuffer} [rgba]
 */

class ClassWorker {
  /**
   * Starts the worker on count files.
   * @param {number} count
   * @param {(message: WorkerMessage) => void} onMessage
   * @param {(fault: string) => void} onFault told when the worker cannot be made or fails
   */
  constructor(count, onMessage, onFault) {
    /** @private @type {Worker | null} */
    this.worker = null;
    /** @private @type {string | null} */
    this.url = null;
    /** The most bytes of a file the program reads, once the worker says. */
    this.most = 0;
    try {
      this.url = URL.createObjectURL(new Blob([ClassWorker.source()], { type: 'text/javascript' }));
      this.worker = new Worker(this.url);
    } catch (e) {
      onFault(String(e && /** @type {Error} */ (e).message ? /** @type {Error} */ (e).message : e));
      return;
    }
    this.worker.onmessage = (event) => onMessage(event.data);
    this.worker.onerror = (e) => {
      e.preventDefault();
      this.stop();
      onFault(e.message || 'worker');
    };
    const program = String(/** @type {HTMLElement} */ (document.getElementById('program')).textContent).trim();
    this.worker.postMessage({ program, count });
  }

  /** Ends the worker; what it still had to do is let go. */
  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
  }

  /**
   * Sends one file's bytes, no more than the program reads, read off the
   * page's thread.
   * @param {number} index
   * @param {File} file
   */
  async send(index, file) {
    /** @type {ArrayBuffer | null} */
    let bytes = null;
    try {
      bytes = await file.slice(0, this.most).arrayBuffer();
    } catch (e) {
      bytes = null; // the card says that the file could not be read
    }
    const to = this.worker;
    if (!to) return; // stopped meanwhile, or another class opened
    to.postMessage({ index, name: file.name, bytes }, bytes ? [bytes] : []);
  }

  /**
   * @returns {string} the worker's script: the program's constants as the
   *     page has them, the worker's own scripts, and the program's loader as a
   *     function that starts the program on a Module
   */
  static source() {
    /** @param {string} id */
    const text = (id) => String(/** @type {HTMLElement} */ (document.getElementById(id)).textContent);
    const constants = `const GaikakuConstants = ${JSON.stringify(GaikakuConstants)};`;
    return `${constants}\n${text('summary-worker')}\nfunction gaikakuStartProgram(Module) {\n${text('loader')}\n}\n`;
  }
}
