// Saving the screen: the picture the program hands over is encoded by the
// browser's own PNG encoder, handed back for the program to add the keys
// that drew it, and downloaded.
'use strict';

class PagePictures {
  /**
   * @param {PageStats} stats
   * @param {() => void} onFailure told when the browser could not encode a picture
   */
  constructor(stats, onFailure) {
    /** @private */
    this.stats = stats;
    /** @private */
    this.onFailure = onFailure;
    /** @private @type {Uint8Array | null} The encoded picture, until the program takes it. */
    this.encoded = null;
  }

  /**
   * Encodes the picture from a canvas of its own size.
   * @param {Uint8Array<ArrayBuffer>} heap the program's memory
   * @param {number} address where the picture starts, RGBA
   * @returns {Promise<number>} the size of the PNG, or -1 when it could not be made
   */
  async encode(heap, address) {
    const { screenWidth, screenHeight } = GaikakuConstants;
    try {
      const picture = document.createElement('canvas');
      picture.width = screenWidth;
      picture.height = screenHeight;
      const rgba = new Uint8ClampedArray(heap.buffer, address, screenWidth * screenHeight * 4);
      const context = /** @type {CanvasRenderingContext2D} */ (picture.getContext('2d'));
      context.putImageData(new ImageData(rgba, screenWidth, screenHeight), 0, 0);
      const blob = await new Promise((resolve) => picture.toBlob(resolve, 'image/png'));
      if (!blob) throw new Error('no PNG from the canvas');
      this.encoded = new Uint8Array(await blob.arrayBuffer());
      return this.encoded.length;
    } catch (e) {
      this.onFailure();
      return -1;
    }
  }

  /**
   * Copies the encoded picture into the program's memory.
   * @param {Uint8Array} heap
   * @param {number} address
   */
  copyEncoded(heap, address) {
    heap.set(/** @type {Uint8Array} */ (this.encoded), address);
    this.encoded = null;
  }

  /**
   * Downloads the picture the program finished.
   * @param {Uint8Array<ArrayBuffer>} png
   */
  save(png) {
    PageDownload.save(new Blob([png], { type: 'image/png' }), PageDownload.name('gaikaku', new Date(), 'png'));
    this.stats.pictures++;
  }
}
