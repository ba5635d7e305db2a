// The page's answers to the program: one for each call of the EM_JS block in
// web_host.cpp, which reaches them as GaikakuPage.<name>. The packer
// (boundary.mjs) holds this object to the calls the program's loader makes,
// so that a call made on one side and not answered on the other fails the
// build.
'use strict';

/**
 * The parts of the page that answer the program.
 * @typedef {object} PageParts
 * @property {PageQueue} queue
 * @property {PageCanvas} screen
 * @property {PageTyping} typing
 * @property {PageSound} sound
 * @property {PagePictures} pictures
 * @property {PageOpening} opening
 * @property {PageKeptRun} kept
 * @property {PageRun} run
 * @property {PageReader} reader
 * @property {PagePlayback} playback
 */

const PageCalls = Object.freeze({
  /**
   * @param {PageParts} parts
   * @returns the answers, by the names the program calls
   */
  create(parts) {
    const { queue, screen, typing, sound, pictures, opening, kept, run, reader, playback } = parts;
    return Object.freeze({
      // The program's input, and its suspensions.
      nextInput: () => queue.next(),
      waitForInput: () => queue.waitForInput(),
      yieldSlice: () => queue.yieldSlice(),
      /** @param {number} ms */
      sleep: (ms) => queue.sleep(ms),
      // What the program shows and sounds.
      /** @type {PageCanvas['present']} */
      present: (heap, address, x, y, w, h) => screen.present(heap, address, x, y, w, h),
      /** @param {boolean} on */
      setTextInput: (on) => typing.setTextInput(on),
      beep: () => sound.beep(),
      /** @param {string} text */
      showText: (text) => reader.showText(text),
      // Pictures saved and opened, and the run kept over a reload.
      /** @type {PagePictures['encode']} */
      encodePicture: (heap, address) => pictures.encode(heap, address),
      /** @type {PagePictures['copyEncoded']} */
      copyEncoded: (heap, address) => pictures.copyEncoded(heap, address),
      /** @param {Uint8Array<ArrayBuffer>} png */
      savePicture: (png) => pictures.save(png),
      openedSize: () => opening.openedSize(),
      /** @type {PageOpening['copyOpened']} */
      copyOpened: (heap, address) => opening.copyOpened(heap, address),
      /** @param {string} script */
      keepKeys: (script) => kept.keep(script),
      keptKeysSize: () => kept.keptSize(),
      /** @type {PageKeptRun['copyKept']} */
      copyKeptKeys: (heap, address) => kept.copyKept(heap, address),
      // The program's runs.
      started: () => run.started(),
      /** @param {boolean} on */
      playing: (on) => run.playing(on),
      /** @type {PagePlayback['show']} */
      playback: (state, times, keys) => playback.show(state, times, keys),
      /** @param {string} why */
      refusedPicture: (why) => run.refusedPicture(why),
      ended: () => run.ended(),
      /** @param {string} text */
      fault: (text) => run.fault(text),
    });
  },
});
