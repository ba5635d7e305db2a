// The class view's worker's program: the page's WebAssembly, inflated by the
// browser and started without its main(), and the class table's entry
// (summary_exports.cpp) called on one file at a time.
'use strict';

/**
 * The program as the loader starts it: its memory and its exports.
 * @typedef {object} SummaryModule
 * @property {Uint8Array} HEAPU8
 * @property {(size: number) => number} _SummaryBuffer
 * @property {(nameSize: number, fileSize: number, readable: number) => number} _SummaryRun
 * @property {() => number} _SummarySides
 * @property {() => number} _SummaryClosed
 * @property {(which: number) => number} _SummaryText
 * @property {() => number} _SummaryScreen
 * @property {() => number} _SummaryCardWidth
 * @property {() => number} _SummaryCardHeight
 * @property {() => number} _SummaryMostBytes
 */

/**
 * What the program made of one file.
 * @typedef {object} SummaryResult
 * @property {CardResult} card
 * @property {Uint8Array} row its line of the class table
 * @property {Uint8Array<ArrayBuffer>} rgba the card's picture
 * @property {Uint8Array<ArrayBuffer>} ink the same picture in the ink palette, for paper
 */

const SummaryProgram = Object.freeze({
  /**
   * The WebAssembly the page carries, inflated by the browser.
   * @param {string} base64 a zlib stream, whose check sum catches a damaged program
   * @returns {Promise<Uint8Array>}
   */
  async inflate(base64) {
    const text = atob(base64);
    const packed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) packed[i] = text.charCodeAt(i);
    // Written straight into the stream: WebKit reads no Blob in a worker of
    // a page opened from disk.
    const inflater = new DecompressionStream('deflate');
    const writer = inflater.writable.getWriter();
    writer.write(packed);
    writer.close();
    return new Uint8Array(await new Response(inflater.readable).arrayBuffer());
  },

  /**
   * The program started without its main(): only the class table's entry is called.
   * @param {Uint8Array | WebAssembly.Module} wasm its bytes, or the module the page compiled
   * @returns {Promise<SummaryModule>}
   */
  start(wasm) {
    return new Promise((resolve, reject) => {
      /** @type {any} */
      const program = {
        wasmBinary: wasm,
        noInitialRun: true,
        print: (/** @type {string} */ text) => console.log(text),
        printErr: (/** @type {string} */ text) => console.warn(text),
        onAbort: (/** @type {unknown} */ what) => reject(new Error(String(what))),
      };
      program.onRuntimeInitialized = () => resolve(program);
      if (wasm instanceof WebAssembly.Module) {
        // Compiled once by the page for all its workers: only instantiated here.
        program.wasmBinary = undefined;
        program.instantiateWasm = (
          /** @type {WebAssembly.Imports} */ imports,
          /** @type {(instance: WebAssembly.Instance) => void} */ receive,
        ) => {
          WebAssembly.instantiate(wasm, imports).then(receive, reject);
          return {};
        };
      }
      // The program's loader as a function that starts the program on a
      // Module: it follows these scripts in the worker (ClassWorker.source).
      /** @type {any} */ (self).gaikakuStartProgram(program);
    });
  },

  /**
   * @param {SummaryModule} program
   * @param {number} which one of GaikakuConstants.summaryTexts
   * @returns {Uint8Array} the bytes of a NUL-ended text of the program, copied out
   */
  textBytes(program, which) {
    const heap = program.HEAPU8;
    const at = program._SummaryText(which);
    const end = heap.indexOf(0, at);
    return heap.slice(at, end);
  },

  /**
   * Runs the lesson on a file's keys.
   * @param {SummaryModule} program
   * @param {string} name
   * @param {Uint8Array | null} bytes the file, or null when it could not be read
   * @param {number} [archiveFault] why a file of an archive gave no bytes, or 0
   * @returns {SummaryResult}
   */
  summarize(program, name, bytes, archiveFault = 0) {
    const { angles, sum, turns, refusal, row } = GaikakuConstants.summaryTexts;
    const nameBytes = new TextEncoder().encode(name);
    const size = nameBytes.length + (bytes ? bytes.length : 0);
    const at = program._SummaryBuffer(size);
    // The heap may have grown in that call: its view is taken after it.
    program.HEAPU8.set(nameBytes, at);
    if (bytes) program.HEAPU8.set(bytes, at + nameBytes.length);
    const readable = bytes ? 1 : -archiveFault;
    const figure = program._SummaryRun(nameBytes.length, bytes ? bytes.length : 0, readable) === 1;
    /** @param {number} which */
    const text = (which) => new TextDecoder().decode(SummaryProgram.textBytes(program, which));
    /** @type {CardResult} */
    const card = {
      name,
      figure,
      sides: program._SummarySides(),
      closed: program._SummaryClosed() === 1,
      angles: text(angles),
      sum: text(sum),
      turns: text(turns),
      refusal: text(refusal),
      width: program._SummaryCardWidth(),
      height: program._SummaryCardHeight(),
    };
    const picture = card.width * card.height * 4;
    const screenAt = program._SummaryScreen();
    const rgba = program.HEAPU8.slice(screenAt, screenAt + picture);
    const ink = program.HEAPU8.slice(screenAt + picture, screenAt + 2 * picture);
    return { card, row: SummaryProgram.textBytes(program, row), rgba, ink };
  },
});
