// The lesson's first screen, shown before the program is ready: the page
// carries it packed small (first_screen.mjs wrote it at build time from the
// native replay), and draws it through the page's own canvas, at the page's
// fit, so that its pixels are those the program draws next. Only a new
// lesson starts there: a reload that types a kept run again shows nothing
// before the program draws the kept figure.
'use strict';

/**
 * A screen unpacked: its RGBA pixels, as the program's frames are.
 * @typedef {object} FirstScreen
 * @property {number} width
 * @property {number} height
 * @property {Uint8Array<ArrayBuffer>} rgba
 */

const PageFirstScreen = Object.freeze({
  /** The cells the screen is packed by (first_screen.mjs). */
  cellWidth: 8,
  cellHeight: 16,

  /**
   * Unpacks a screen: its size in cells, its colours (the background first),
   * each cell's bits, then the runs of the set pixels' colours.
   * @param {Uint8Array} packed
   * @returns {FirstScreen}
   */
  unpack(packed) {
    const { cellWidth, cellHeight } = PageFirstScreen;
    const [columns, rows, count] = packed;
    const width = columns * cellWidth;
    const height = rows * cellHeight;
    const words = new Uint32Array(width * height);
    /** @param {number} i @returns {number} colour i as a pixel in the canvas's byte order */
    const colour = (i) => {
      const [r, g, b] = packed.subarray(3 + i * 3, 6 + i * 3);
      return new Uint32Array(Uint8Array.of(r, g, b, 255).buffer)[0];
    };
    const colours = Array.from({ length: count }, (_, i) => colour(i));
    words.fill(colours[0]);
    let bits = 3 + count * 3;
    let run = bits + columns * rows * cellHeight;
    let left = 0;
    // This runs before the page's code is warm, so it does as little as it
    // can: a row of a cell without a set pixel, as most are, is passed over
    // whole, and a row's set pixels are found from its bits.
    for (let cell = 0; cell < columns * rows; cell++) {
      const x0 = (cell % columns) * cellWidth;
      const y0 = Math.floor(cell / columns) * cellHeight;
      for (let y = y0; y < y0 + cellHeight; y++, bits++) {
        const set = packed[bits];
        if (set === 0) continue;
        // The set pixels from the left, the leftmost being the highest bit.
        const rowStart = y * width + x0;
        for (let rest = set; rest !== 0;) {
          const x = Math.clz32(rest) - (32 - cellWidth);
          rest ^= 1 << (cellWidth - 1 - x);
          if (left === 0) {
            left = packed[run + 1];
            run += 2;
          }
          words[rowStart + x] = colours[packed[run - 2]];
          left--;
        }
      }
    }
    return { width, height, rgba: new Uint8Array(words.buffer) };
  },

  /**
   * @param {string} base64 the packed screen, raw deflate
   * @returns {Promise<FirstScreen>}
   */
  async inflate(base64) {
    const inflater = new DecompressionStream('deflate-raw');
    const writer = inflater.writable.getWriter();
    writer.write(PageProgram.decode(base64)).catch(() => {});
    writer.close().catch(() => {});
    return PageFirstScreen.unpack(new Uint8Array(await new Response(inflater.readable).arrayBuffer()));
  },

  /**
   * Unpacks the first screen the page carries, started before the page is
   * set up so that the browser inflates it meanwhile.
   * @returns {Promise<FirstScreen | null>} null when the page carries none
   */
  unpacked() {
    const element = document.getElementById('first-screen');
    const text = element ? String(element.textContent).trim() : '';
    if (!text) return Promise.resolve(null);
    return PageFirstScreen.inflate(text).catch(() => null);
  },

  /**
   * Shows the first screen, unless the program starts elsewhere (a kept
   * run) or has drawn already.
   * @param {Promise<FirstScreen | null>} unpacked
   * @param {{ present: (heap: Uint8Array, address: number, x: number, y: number, w: number, h: number) => void }} screen
   * @param {PageStats} stats
   * @param {PageKeptRun} kept
   * @returns {Promise<boolean>} whether it was shown
   */
  async show(unpacked, screen, stats, kept) {
    if (kept.keptSize() > 0) return false;
    const first = await unpacked;
    const { screenWidth, screenHeight } = GaikakuConstants;
    if (!first || stats.presents > 0 || first.width !== screenWidth || first.height !== screenHeight) return false;
    screen.present(first.rgba, 0, 0, 0, first.width, first.height);
    return true;
  },
});
