// The class view's worker: runs the lesson on the keys of every file the
// teacher opened, away from the page's thread, and sends back each file's
// row of the class table and the screen at the end of its run as soon as it
// is done. The page makes the worker from its program's constants, the
// worker's scripts and a copy of the program's loader (ClassWorker.source).
//
// In:  { program: base64 of the WebAssembly as a zlib stream, count: files },
//      then { index, name, bytes (null: unreadable) } for each { next: index } asked for.
// Out: { header: bytes, most: the most bytes of a file worth sending } once; then a few ahead
//      { next: index }, and { index, card, row: bytes, bitmap or rgba: the card's picture } a file;
//      { done: true } at the end; { fault: text } when the program cannot run.
'use strict';

const SummaryWorker = Object.freeze({
  /** How many files are asked for ahead of the one the lesson runs on. */
  readAhead: 4,

  /** The worker's state. */
  state: {
    /** @type {SummaryModule | null} */
    program: null,
    /** @type {SummarySchedule} */
    schedule: new SummarySchedule(0, 0),
    /** Whether the lesson is running on the files. */
    running: false,
  },

  /**
   * @param {MessageEvent} event
   */
  async onMessage(event) {
    const message = event.data;
    if (message.program === undefined) {
      const { index, name, bytes } = message;
      SummaryWorker.state.schedule.arrive(index, { name, bytes: bytes ? new Uint8Array(bytes) : null });
      SummaryWorker.runFiles();
      return;
    }
    const { state } = SummaryWorker;
    state.schedule = new SummarySchedule(message.count, SummaryWorker.readAhead);
    try {
      state.program = await SummaryProgram.start(await SummaryProgram.inflate(message.program));
    } catch (e) {
      SummaryWorker.fault(e);
      return;
    }
    const header = SummaryProgram.textBytes(state.program, GaikakuConstants.summaryTexts.header);
    self.postMessage({ header, most: state.program._SummaryMostBytes() });
    if (message.count === 0) self.postMessage({ done: true });
    SummaryWorker.askAhead();
  },

  /** Runs the lesson on the files in their order, as their bytes arrive. */
  async runFiles() {
    const { state } = SummaryWorker;
    if (state.running) return;
    state.running = true;
    for (let next = state.schedule.take(); next; next = state.schedule.take()) {
      const { index, file } = next;
      let result;
      let picture;
      try {
        result = SummaryProgram.summarize(/** @type {SummaryModule} */ (state.program), file.name, file.bytes);
        picture = await SummaryWorker.cardPicture(result);
      } catch (e) {
        SummaryWorker.fault(e);
        return;
      }
      self.postMessage({ index, card: result.card, row: result.row, ...picture.message }, picture.transfer);
      SummaryWorker.askAhead();
    }
    state.running = false;
    if (state.schedule.finished()) self.postMessage({ done: true });
  },

  askAhead() {
    for (const index of SummaryWorker.state.schedule.toAsk()) self.postMessage({ next: index });
  },

  /**
   * The card's picture as an ImageBitmap, which the page shows without
   * copying it on its own thread; the pixels themselves where there is none.
   * @param {SummaryResult} result
   * @returns {Promise<{ message: { bitmap?: ImageBitmap, rgba?: ArrayBuffer }, transfer: Transferable[] }>}
   */
  async cardPicture(result) {
    const { width, height } = result.card;
    if (typeof createImageBitmap === 'function' && typeof ImageData === 'function') {
      const bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(result.rgba.buffer), width, height));
      return { message: { bitmap }, transfer: [bitmap] };
    }
    return { message: { rgba: result.rgba.buffer }, transfer: [result.rgba.buffer] };
  },

  /**
   * The program cannot run: the page is told why, and the worker ends.
   * @param {unknown} e
   */
  fault(e) {
    const error = /** @type {Error} */ (e);
    self.postMessage({ fault: String(error && error.message ? error.message : e) });
    self.close();
  },
});

self.onmessage = SummaryWorker.onMessage;
