// The arithmetic of the page's layout, pure: how the screen is scaled into
// the room the window leaves it, which screen pixel each device pixel shows,
// how large the on-screen keys are, where the screen and the text field go.
'use strict';

/**
 * How the screen fits a room: at a whole number of device pixels a screen
 * pixel (whole), at the largest size that fits, one device pixel a canvas
 * pixel (mapped), or below one, smoothed by the browser (shrunk).
 * @typedef {object} Fit
 * @property {'whole' | 'mapped' | 'shrunk'} kind
 * @property {number} scale device pixels a screen pixel
 * @property {number} width the screen's width in device pixels
 * @property {number} height the screen's height in device pixels
 */

/**
 * The room a layout leaves the screen, in CSS pixels, and the screen's fit.
 * @typedef {object} Room
 * @property {number} width
 * @property {number} height
 * @property {Fit} fit
 */

/**
 * Where the screen is drawn, in CSS pixels, and the CSS pixels of one screen
 * pixel.
 * @typedef {object} ScreenBox
 * @property {number} left
 * @property {number} top
 * @property {number} width
 * @property {number} height
 * @property {number} unit
 */

const PageFit = Object.freeze({
  /**
   * The least share of the largest scale that fits which a whole scale
   * keeps: below it the screen is mapped at the largest scale instead, as
   * a classroom's far rows need every pixel of the screen they can get.
   */
  wholeShare: 0.9,
  /** The smallest share of its own size the shrunk screen is drawn at. */
  leastShrink: 0.05,
  /** The key line's length in keys: sixteen keys, エンター nearly two, two gaps of half a key. */
  keyUnits: 19,
  /** The largest and the smallest key along the line, and the finger's size across it, in CSS pixels. */
  largestKey: 52,
  smallestKey: 18,
  fingerKey: 44,
  /** What the key line loses to the panel's padding and to the gaps between its sixteen keys. */
  panelPadding: 8,
  keyGaps: 4 * 15,
  /** The text field's column while the prompt's row shows nothing. */
  fieldColumn: 36,
  /** The cells the text field keeps at least, short of the screen's right edge. */
  fieldCells: 10,
  /** The text field's least height and font size: below it Safari zooms in. */
  leastFieldPixels: 16,

  /**
   * How the screen is scaled into a room of width x height device pixels:
   * the largest size that fits, one device pixel a canvas pixel, or, where
   * the largest whole number of device pixels for every screen pixel comes
   * within wholeShare of that size, the whole number, whose pixels are all
   * alike; below one, the screen shrinks smoothly so that its one-pixel
   * lines stay visible.
   * @param {number} width
   * @param {number} height
   * @returns {Fit}
   */
  fitting(width, height) {
    const { screenWidth, screenHeight } = GaikakuConstants;
    const fit = Math.min(width / screenWidth, height / screenHeight);
    const whole = Math.floor(fit);
    if (whole >= 1 && whole >= fit * PageFit.wholeShare) {
      return { kind: 'whole', scale: whole, width: screenWidth * whole, height: screenHeight * whole };
    }
    if (whole >= 1) {
      // Limited by the width or the height: that side fills the room.
      const byWidth = width * screenHeight <= height * screenWidth;
      const w = byWidth ? width : Math.floor((height * screenWidth) / screenHeight);
      const h = byWidth ? Math.floor((width * screenHeight) / screenWidth) : height;
      return { kind: 'mapped', scale: Math.min(w / screenWidth, h / screenHeight), width: w, height: h };
    }
    return { kind: 'shrunk', scale: fit, width: screenWidth * fit, height: screenHeight * fit };
  },

  /**
   * For each of count device pixels, the screen pixel under its centre,
   * and size past the end (where firstShowing stops); with count at least
   * size, every screen pixel has one.
   * @param {number} count
   * @param {number} size
   * @returns {Int32Array}
   */
  nearest(count, size) {
    const map = new Int32Array(count + 1);
    for (let i = 0; i < count; i++) map[i] = Math.floor(((2 * i + 1) * size) / (2 * count));
    map[count] = size;
    return map;
  },

  /**
   * @param {Int32Array} map as nearest makes it
   * @param {number} p a screen pixel
   * @returns {number} the first device pixel that shows screen pixel p or one after it
   */
  firstShowing(map, p) {
    let low = 0;
    let high = map.length - 1;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (map[mid] < p) low = mid + 1;
      else high = mid;
    }
    return low;
  },

  /**
   * The size of a key along a line of the given CSS pixels: as large as a
   * finger wants, smaller where the line would not fit.
   * @param {number} line
   * @returns {number}
   */
  keySize(line) {
    const room = line - PageFit.panelPadding - PageFit.keyGaps;
    return Math.max(PageFit.smallestKey, Math.min(PageFit.largestKey, Math.floor(room / PageFit.keyUnits)));
  },

  /**
   * The screen's box for a fit in a room: in the middle of the room, on
   * whole device pixels so that every screen pixel covers the same; a
   * shrunk screen is sized in CSS pixels, as the browser smooths it.
   * @param {Room} room
   * @param {number} ratio device pixels a CSS pixel
   * @returns {ScreenBox}
   */
  screenBox(room, ratio) {
    const { screenWidth, screenHeight } = GaikakuConstants;
    const { fit } = room;
    const shrink = Math.max(PageFit.leastShrink, Math.min(room.width / screenWidth, room.height / screenHeight));
    const width = fit.kind === 'shrunk' ? screenWidth * shrink : fit.width / ratio;
    const height = fit.kind === 'shrunk' ? screenHeight * shrink : fit.height / ratio;
    const left = Math.round(((room.width - width) / 2) * ratio) / ratio;
    const top = Math.round(((room.height - height) / 2) * ratio) / ratio;
    return { left, top, width, height, unit: width / screenWidth };
  },

  /**
   * @param {string} text
   * @returns {number} the cells a row of the text layer takes: code page
   *     932's one-byte characters (ASCII, half-width katakana) one, the others two
   */
  cellsOf(text) {
    let cells = 0;
    for (const ch of text) {
      const code = Number(ch.codePointAt(0));
      cells += code < 0x80 || (code >= 0xff61 && code <= 0xff9f) ? 1 : 2;
    }
    return cells;
  },

  /**
   * @param {string} row the prompt's row as the program shows it
   * @returns {number} the column of the text field: after the row's text
   */
  fieldColumnAfter(row) {
    const end = PageFit.cellsOf(row.replace(/\s+$/, ''));
    return end > 0 ? Math.min(GaikakuConstants.textColumns - 1, end) : PageFit.fieldColumn;
  },

  /**
   * Where the text field goes, in CSS pixels: on the prompt's row from the
   * column to the screen's right edge, or, where that is too short for what
   * is composed, fieldCells before that edge.
   * @param {ScreenBox} box
   * @param {number} column
   * @returns {{ left: number, top: number, width: number, height: number }}
   */
  fieldBox(box, column) {
    const { textColumns, cellWidth, cellHeight, promptRow } = GaikakuConstants;
    const { left, top, unit } = box;
    const cell = cellHeight * unit;
    const at = Math.min(column, textColumns - PageFit.fieldCells);
    return {
      left: left + at * cellWidth * unit,
      top: top + promptRow * cell,
      width: (textColumns - at) * cellWidth * unit,
      height: Math.max(PageFit.leastFieldPixels, cell),
    };
  },
});
