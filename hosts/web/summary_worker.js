// The class view's worker: runs the lesson on the keys of the files the page
// gives it, away from the page's thread, and sends back each file's row of
// the class table and the screen at the end of its run as soon as it is
// done. The page runs several side by side, each taking files from the
// page's one queue, and makes them from its program's constants, the
// worker's scripts and a copy of the program's loader (ClassWorker.source).
//
// In:  { program: the compiled WebAssembly.Module, or base64 of the WebAssembly as a zlib stream,
//        readAhead: how many files to ask for ahead (ClassWorker.readAheadFor) },
//      then for each file of an { ask: count } { index, name, bytes (null: unreadable) }, or
//      { end: true } once the page's queue is empty.
// Out: { header: bytes, most: the most bytes of a file worth sending } once; then, a batch
//      ahead, { ask: count }, and { index, card, row: bytes, bitmap or rgba: the card's picture } a file;
//      { done: true } at the end; { fault: text } when the program cannot run.
'use strict';

const SummaryWorker = Object.freeze({
  /** The worker's state. */
  state: {
    /** @type {SummaryModule | null} */
    program: null,
    /** @type {SummarySchedule} */
    schedule: new SummarySchedule(0),
    /** Whether the lesson is running on the files. */
    running: false,
    /** Whether the page has been told that every file is done. */
    done: false,
    /** @type {OffscreenCanvasRenderingContext2D | null | undefined} Where Firefox's card bitmaps are drawn, once asked (bitmapSource). */
    canvas: undefined,
  },

  /**
   * @param {MessageEvent} event
   */
  async onMessage(event) {
    const message = event.data;
    const { state } = SummaryWorker;
    if (message.program === undefined) {
      if (message.end) state.schedule.end();
      else
        state.schedule.arrive(message.index, {
          name: message.name,
          bytes: message.bytes ? new Uint8Array(message.bytes) : null,
          refusal: message.refusal || 0,
        });
      SummaryWorker.runFiles();
      return;
    }
    state.schedule = new SummarySchedule(message.readAhead);
    try {
      state.program = await SummaryProgram.start(await SummaryWorker.wasm(message.program));
    } catch (e) {
      SummaryWorker.fault(e);
      return;
    }
    const header = SummaryProgram.textBytes(state.program, GaikakuConstants.summaryTexts.header);
    self.postMessage({ header, most: state.program._SummaryMostBytes() });
    SummaryWorker.askAhead();
  },

  /**
   * The program as the page sends it: compiled already where the page
   * could share its module, which no worker then compiles again.
   * @param {WebAssembly.Module | string} program
   * @returns {Promise<WebAssembly.Module | Uint8Array>}
   */
  async wasm(program) {
    return typeof program === 'string' ? SummaryProgram.inflate(program) : program;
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
        result = SummaryProgram.summarize(
          /** @type {SummaryModule} */ (state.program),
          file.name,
          file.bytes,
          file.refusal,
        );
        picture = await SummaryWorker.cardPicture(result);
      } catch (e) {
        SummaryWorker.fault(e);
        return;
      }
      const { ink } = result;
      self.postMessage({ index, card: result.card, row: result.row, ink: ink.buffer, ...picture.message }, [
        ...picture.transfer,
        ink.buffer,
      ]);
      SummaryWorker.askAhead();
    }
    state.running = false;
    if (state.schedule.finished() && !state.done) {
      state.done = true;
      self.postMessage({ done: true });
    }
  },

  /** Asks for the files the schedule wants, in one message. */
  askAhead() {
    const asks = SummaryWorker.state.schedule.toAsk();
    if (asks > 0) self.postMessage({ ask: asks });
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
      const pixels = new ImageData(new Uint8ClampedArray(result.rgba.buffer), width, height);
      const bitmap = await createImageBitmap(SummaryWorker.bitmapSource(pixels));
      return { message: { bitmap }, transfer: [bitmap] };
    }
    return { message: { rgba: result.rgba.buffer }, transfer: [result.rgba.buffer] };
  },

  /**
   * What a card's bitmap is made of: its pixels, or the worker's canvas
   * with the pixels drawn on it in Firefox. Firefox makes the bitmap of
   * pixels given in a worker on the page's thread, which is busy with the
   * cards: a few milliseconds a card, against a few tenths from a canvas.
   * In the other engines a bitmap of the pixels is the quicker.
   * @param {ImageData} pixels
   * @returns {ImageData | OffscreenCanvas}
   */
  bitmapSource(pixels) {
    const { state } = SummaryWorker;
    if (state.canvas === undefined) {
      const firefox = typeof OffscreenCanvas === 'function' && /\bFirefox\//.test(navigator.userAgent);
      state.canvas = firefox ? new OffscreenCanvas(pixels.width, pixels.height).getContext('2d') : null;
    }
    if (!state.canvas) return pixels;
    state.canvas.putImageData(pixels, 0, 0);
    return state.canvas.canvas;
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
