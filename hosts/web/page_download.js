// Files the page hands the student: a saved picture, the class table. Each
// is downloaded through a link under a name that says when it was made.
'use strict';

const PageDownload = Object.freeze({
  /** How long a download's object URL is kept for the browser to read it. */
  keepUrlMs: 60000,

  /**
   * @param {string} stem
   * @param {Date} when
   * @param {string} extension
   * @returns {string} stem-YYYYMMDD-HHMMSS.extension, in local time
   */
  name(stem, when, extension) {
    /** @param {number} n */
    const two = (n) => String(n).padStart(2, '0');
    const day = `${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}`;
    return `${stem}-${day}-${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.${extension}`;
  },

  /**
   * Has the browser download a file.
   * @param {Blob} blob
   * @param {string} name
   */
  save(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), PageDownload.keepUrlMs);
  },
});
