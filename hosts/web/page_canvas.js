// The canvas: the program's frames drawn into it, at a whole number of
// device pixels a screen pixel (the browser scales the canvas) or, at a
// scale between whole ones, at a device pixel a canvas pixel, each showing
// the screen pixel under its centre.
'use strict';

/**
 * A canvas at one device pixel a canvas pixel: for each device column and
 * row the screen's, and the picture drawn from them.
 * @typedef {object} MappedCanvas
 * @property {Int32Array} columns
 * @property {Int32Array} rows
 * @property {ImageData} image
 * @property {Uint32Array} pixels the image's pixels, a word each
 */

class PageCanvas {
  /**
   * @param {HTMLCanvasElement} canvas
   * @param {PageStats} stats
   */
  constructor(canvas, stats) {
    /** @private */
    this.canvas = canvas;
    /** @private */
    this.stats = stats;
    /** @private */
    this.context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
    const { screenWidth, screenHeight } = GaikakuConstants;
    /**
     * @private The last frame of the program, kept so that the screen can be
     * drawn again at another size; as 32-bit pixels, the canvas's byte order.
     */
    this.frame = new Uint32Array(screenWidth * screenHeight);
    /** @private @type {MappedCanvas | null} Set while the scale is no whole number. */
    this.mapped = null;
  }

  /**
   * Takes a rectangle of the program's frame and draws it.
   * @param {Uint8Array} heap the program's memory
   * @param {number} address where its frame starts, RGBA
   * @param {number} x
   * @param {number} y
   * @param {number} w
   * @param {number} h
   */
  present(heap, address, x, y, w, h) {
    const width = GaikakuConstants.screenWidth;
    const source = new Uint32Array(heap.buffer, address, width * GaikakuConstants.screenHeight);
    if (w === width) {
      // Whole rows, as the first frame and a cleared screen are: one copy.
      this.frame.set(source.subarray(y * width, (y + h) * width), y * width);
    } else {
      for (let row = y; row < y + h; row++) {
        this.frame.set(source.subarray(row * width + x, row * width + x + w), row * width + x);
      }
    }
    this.draw(x, y, w, h);
    const stats = this.stats;
    stats.presents++;
    if (stats.presents === 1) performance.mark('gaikaku-present');
    // The first frame counts from the first animation frame that shows it.
    if (stats.presents === 1)
      requestAnimationFrame(() => {
        stats.firstFrameMs = performance.now();
        stats.firstShownMs = stats.firstFrameMs;
      });
  }

  /**
   * Sizes the canvas for a fit and puts it in its box; a change of size
   * draws the kept frame again.
   * @param {Fit} fit
   * @param {ScreenBox} box
   */
  place(fit, box) {
    const { canvas } = this;
    const { screenWidth, screenHeight } = GaikakuConstants;
    canvas.classList.toggle('shrunk', fit.kind === 'shrunk');
    if (fit.kind === 'mapped') {
      const { mapped } = this;
      if (!mapped || mapped.image.width !== fit.width || mapped.image.height !== fit.height) {
        canvas.width = fit.width;
        canvas.height = fit.height;
        const image = new ImageData(fit.width, fit.height);
        const columns = PageFit.nearest(fit.width, screenWidth);
        const rows = PageFit.nearest(fit.height, screenHeight);
        this.mapped = { columns, rows, image, pixels: new Uint32Array(image.data.buffer) };
        this.draw(0, 0, screenWidth, screenHeight);
      }
    } else if (this.mapped || canvas.width !== screenWidth) {
      this.mapped = null;
      canvas.width = screenWidth;
      canvas.height = screenHeight;
      this.draw(0, 0, screenWidth, screenHeight);
    }
    canvas.style.width = `${box.width}px`;
    canvas.style.height = `${box.height}px`;
    canvas.style.left = `${box.left}px`;
    canvas.style.top = `${box.top}px`;
  }

  /** Draws the whole kept frame again, over a canvas whose pixels the browser let go. */
  redraw() {
    this.draw(0, 0, GaikakuConstants.screenWidth, GaikakuConstants.screenHeight);
  }

  /**
   * Draws a rectangle of the kept frame onto the canvas.
   * @private
   * @param {number} x
   * @param {number} y
   * @param {number} w
   * @param {number} h
   */
  draw(x, y, w, h) {
    const { screenWidth, screenHeight } = GaikakuConstants;
    if (!this.mapped) {
      const bytes = new Uint8ClampedArray(this.frame.buffer);
      this.context.putImageData(new ImageData(bytes, screenWidth, screenHeight), 0, 0, x, y, w, h);
      return;
    }
    const { columns, rows, pixels, image } = this.mapped;
    const { frame } = this;
    const width = image.width;
    const x0 = PageFit.firstShowing(columns, x);
    const x1 = PageFit.firstShowing(columns, x + w);
    const y0 = PageFit.firstShowing(rows, y);
    const y1 = PageFit.firstShowing(rows, y + h);
    for (let row = y0; row < y1; row++) {
      const from = rows[row] * screenWidth;
      const to = row * width;
      if (row > y0 && rows[row] === rows[row - 1]) {
        pixels.copyWithin(to + x0, to - width + x0, to - width + x1);
        continue;
      }
      for (let column = x0; column < x1; column++) pixels[to + column] = frame[from + columns[column]];
    }
    this.context.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }
}
