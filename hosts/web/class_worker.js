// The class view's workers: the page's own WebAssembly started again in a
// few workers side by side, away from the page's thread, each taking the
// class's files from one queue, from the texts the page carries (the worker's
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
 * @property {ArrayBuffer} [ink] the card's picture in the ink palette, for paper
 */

class ClassWorker {
  /**
   * Starts the workers for count files.
   * @param {number} count
   * @param {(message: WorkerMessage) => void} onMessage
   * @param {(fault: string) => void} onFault told when a worker cannot be made or fails
   */
  constructor(count, onMessage, onFault) {
    /** @private @type {Worker[]} */
    this.workers = [];
    /** @private @type {string | null} */
    this.url = null;
    /** The most bytes of a file the program reads, once the workers say. */
    this.most = 0;
    /** @private */
    this.onMessage = onMessage;
    /** @private The class's queue: the first file no worker has taken. */
    this.queued = 0;
    /** @private */
    this.count = count;
    /** @private @type {Map<number, Worker>} The worker each file read goes to. */
    this.takers = new Map();
    /** @private The workers that have not said they are done. */
    this.working = 0;
    /** @private Whether the view has been given the table's first bytes. */
    this.headed = false;
    const cores = typeof navigator !== 'undefined' ? navigator.hardwareConcurrency : 1;
    try {
      this.url = URL.createObjectURL(new Blob([ClassWorker.source()], { type: 'text/javascript' }));
      for (let i = 0; i < ClassWorker.countFor(count, cores); i++) this.workers.push(new Worker(this.url));
    } catch (e) {
      this.stop();
      onFault(String(e && /** @type {Error} */ (e).message ? /** @type {Error} */ (e).message : e));
      return;
    }
    this.working = this.workers.length;
    for (const worker of this.workers) {
      worker.onmessage = (event) => this.fromWorker(worker, event.data);
      worker.onerror = (e) => {
        e.preventDefault();
        this.stop();
        onFault(e.message || 'worker');
      };
    }
    this.startWorkers();
  }

  /**
   * How many workers run side by side: one a core the page's own thread
   * leaves, a few at most (the files are read on the page's thread, and
   * each worker holds a copy of the program), never more than the files.
   * @param {number} files
   * @param {number | undefined} cores navigator.hardwareConcurrency, which a browser may leave out
   * @returns {number}
   */
  static countFor(files, cores) {
    const spare = Math.min((cores || 1) - 1, ClassWorker.mostWorkers);
    return Math.max(1, Math.min(spare, files));
  }

  /** The most workers that run side by side. */
  static get mostWorkers() {
    return 4;
  }

  /**
   * How many files each worker asks for ahead of the one it runs on. The
   * page's thread, which reads them, is busy drawing the cards that come
   * back, for longer the larger the class: a large class is read further
   * ahead, so that a worker seldom waits for it, but never more than half
   * of a worker's share, so that the workers share the last files evenly.
   * @param {number} files
   * @param {number} workers
   * @returns {number}
   */
  static readAheadFor(files, workers) {
    const half = Math.floor(files / (2 * Math.max(1, workers)));
    return Math.min(ClassWorker.mostAhead, Math.max(ClassWorker.fewestAhead, half));
  }

  /** The files a worker asks for ahead at least, and at most. */
  static get fewestAhead() {
    return 8;
  }

  static get mostAhead() {
    return 32;
  }

  /**
   * The page's program, compiled once where the page has compiled it
   * already, which the workers are given rather than compile it again.
   * @type {Promise<WebAssembly.Module> | null}
   */
  static compiled = null;

  /** @private Gives each worker the program: the compiled module, or its text where it cannot go. */
  async startWorkers() {
    const text = () => String(/** @type {HTMLElement} */ (document.getElementById('program')).textContent).trim();
    /** @type {WebAssembly.Module | null} */
    let compiled = null;
    try {
      compiled = ClassWorker.compiled ? await ClassWorker.compiled : null;
    } catch (e) {
      compiled = null; // the workers inflate and compile the text instead
    }
    const readAhead = ClassWorker.readAheadFor(this.count, this.workers.length);
    for (const worker of this.workers) {
      try {
        worker.postMessage({ program: compiled || text(), readAhead });
      } catch (e) {
        // A browser that cannot send a module to a worker: the text then.
        worker.postMessage({ program: text(), readAhead });
      }
    }
  }

  /**
   * @private
   * @param {Worker} worker
   * @param {WorkerMessage & { ask?: number }} message
   */
  fromWorker(worker, message) {
    if (message.ask) {
      for (let asks = message.ask; asks > 0; asks--) this.answerAsk(worker);
    } else if (message.header !== undefined) {
      if (this.headed) return;
      this.headed = true;
      this.onMessage(message);
    } else if (message.done) {
      this.working--;
      if (this.working === 0) this.onMessage(message);
    } else {
      this.onMessage(message);
    }
  }

  /**
   * A worker asks for a file: the next of the class's queue, which the view
   * reads and sends (send), or the end of the queue.
   * @private
   * @param {Worker} worker
   */
  answerAsk(worker) {
    if (this.queued >= this.count) {
      worker.postMessage({ end: true });
      return;
    }
    const index = this.queued++;
    this.takers.set(index, worker);
    this.onMessage({ next: index });
  }

  /** Ends the workers; what they still had to do is let go. */
  stop() {
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
    this.takers.clear();
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
  }

  /**
   * Sends one file's bytes, no more than the program reads, read off the
   * page's thread, to the worker that asked for it.
   * @param {number} index
   * @param {File} file
   * @param {Uint8Array | null} [read] the file read whole already, handed over as it is
   */
  async send(index, file, read = null) {
    /** @type {ArrayBuffer | null} */
    let bytes = read ? /** @type {ArrayBuffer} */ (read.buffer) : null;
    if (!bytes) {
      try {
        // A slice is a new blob, which costs the page's thread more than the
        // read itself: only a file longer than the program reads is cut.
        bytes = await (file.size > this.most ? file.slice(0, this.most) : file).arrayBuffer();
      } catch (e) {
        bytes = null; // the card says that the file could not be read
      }
    }
    const to = this.takers.get(index);
    if (!to) return; // stopped meanwhile, or another class opened
    this.takers.delete(index);
    // A file of an archive may be refused for what the archive says of it.
    const refusal = /** @type {{ refusal?: number }} */ (file).refusal || 0;
    to.postMessage({ index, name: file.name, bytes, refusal }, bytes ? [bytes] : []);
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
