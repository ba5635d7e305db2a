// Opening pictures: one picture, dropped or chosen with 画像を開く, is typed
// into a new lesson once the program has taken its bytes; several at once are
// a class's, for the class view. A figure under way is not replaced without
// asking.
'use strict';

/**
 * What a choice of files opens: nothing (a text or a link dropped), one
 * picture into the lesson, or the class view of several.
 * @typedef {'nothing' | 'picture' | 'class'} FilesOpened
 */

/**
 * The class view, as the page opens it.
 * @typedef {object} ClassViewOpener
 * @property {(files: File[], read: Array<Uint8Array | null>) => void} show the files, and the bytes of
 *     those read whole already (PageOpening.readSmall)
 * @property {() => void} leave
 */

class PageOpening {
  /**
   * @param {PageQueue} queue
   * @param {HTMLDialogElement} ask the question before a figure under way is replaced
   * @param {{ focusLesson: () => void, showNotice: (text: string) => void, clearNotice: () => void,
   *   inProgress: () => boolean }} page what the page does around an opening
   */
  constructor(queue, ask, page) {
    /** @private */
    this.queue = queue;
    /** @private */
    this.ask = ask;
    /** @private */
    this.page = page;
    /** @private @type {Uint8Array | null} A picture opened, until the program takes its bytes. */
    this.opened = null;
    /** @private @type {Uint8Array | null} The picture the question asks about. */
    this.asked = null;
    /** @type {ClassViewOpener | null} The class view, once it is made. */
    this.classView = null;
  }

  /**
   * @param {ArrayLike<File> | null | undefined} files
   * @returns {FilesOpened}
   */
  static classify(files) {
    const count = files ? files.length : 0;
    if (count === 0) return 'nothing';
    return count > 1 ? 'class' : 'picture';
  }

  /**
   * Opens files chosen or dropped.
   * @param {ArrayLike<File> | null | undefined} files
   */
  openFiles(files) {
    this.openAll(files ? Array.from(files) : [], PageOpening.classify(files));
  }

  /**
   * Opens what was dropped: files as if chosen, and a folder (a class's, of
   * a folder a pupil) with every file in it, a class's however many.
   * @param {DataTransfer | null} transfer
   */
  async openDropped(transfer) {
    const folders = transfer && ClassFolder.dropped(transfer);
    if (folders) this.openAll(await ClassFolder.files(folders), 'class');
    else this.openFiles(transfer && transfer.files);
  }

  /**
   * A ZIP archive among the files is a class's: the class view shows the
   * files in it in its place.
   * @private
   * @param {File[]} list
   * @param {FilesOpened} opened
   */
  async openAll(list, opened) {
    const read = await PageOpening.readSmall(list);
    const archives = await Promise.all(list.map((file, i) => ClassZip.isZip(file, read[i]).catch(() => false)));
    /** @type {File[]} */
    const files = [];
    /** @type {Array<Uint8Array | null>} */
    const bytes = [];
    for (const [i, file] of list.entries()) {
      const inside = archives[i] ? await ClassZip.files(file).catch(() => [file]) : [file];
      files.push(...inside);
      // An archive's files are read from it as the class view asks for them.
      bytes.push(...(archives[i] ? inside.map(() => null) : [read[i]]));
    }
    if (archives.includes(true)) opened = 'class';
    const classView = /** @type {ClassViewOpener} */ (this.classView);
    if (opened === 'nothing') return;
    if (opened === 'class') {
      classView.show(files, bytes);
      return;
    }
    classView.leave();
    this.openFile(files[0]);
  }

  /**
   * The files of a picture's size, each read whole once: whether one is an
   * archive is told from its bytes, and the class view gives them to its
   * program. Cutting a file's first bytes off to look at them costs
   * Chromium's page thread more than reading a small file whole. The files
   * read so add up to wholeReadTotal at most; the others are read as the
   * class view's program asks for them.
   * @param {File[]} files
   * @returns {Promise<Array<Uint8Array | null>>} null for a file not read, or one the browser cannot read
   */
  static readSmall(files) {
    let room = PageOpening.wholeReadTotal;
    return Promise.all(
      files.map(async (file) => {
        if (file.size > PageOpening.wholeReadBytes || file.size > room) return null;
        room -= file.size;
        try {
          return new Uint8Array(await file.arrayBuffer());
        } catch (e) {
          return null; // read again where it is needed, and refused there
        }
      }),
    );
  }

  /** The largest file read whole at once: a saved picture is a few kilobytes. */
  static get wholeReadBytes() {
    return 64 * 1024;
  }

  /** The most bytes read at once for a class: a class of a school's year is far less. */
  static get wholeReadTotal() {
    return 16 * 1024 * 1024;
  }

  /**
   * Reads a picture and opens it, asking first where a figure is under way.
   * @param {File} file
   */
  async openFile(file) {
    if (!file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      bytes = null;
    }
    // An empty file is what a failed upload or copy leaves: no picture to
    // ask about, and no more readable than one the browser cannot read.
    if (!bytes || bytes.length === 0) {
      this.page.showNotice('このファイルは読めません。');
      return;
    }
    this.openAsking(bytes);
  }

  /** @returns {number} the size of the picture opened, or -1 for none */
  openedSize() {
    return this.opened ? this.opened.length : -1;
  }

  /**
   * Copies the picture opened into the program's memory.
   * @param {Uint8Array} heap
   * @param {number} address
   */
  copyOpened(heap, address) {
    heap.set(/** @type {Uint8Array} */ (this.opened), address);
    this.opened = null;
  }

  /** The question answered, by a key, a touch or a click. */
  onAnswer() {
    const bytes = this.asked;
    this.asked = null;
    this.page.focusLesson();
    if (this.ask.returnValue === 'open' && bytes) this.open(bytes);
    else this.page.clearNotice();
  }

  /**
   * The question is the page's own (a dialog), and none of its keys reaches
   * the lesson. A second picture while it is open is the one asked about.
   * @private
   * @param {Uint8Array} bytes
   */
  openAsking(bytes) {
    if (!this.page.inProgress()) {
      this.open(bytes);
      return;
    }
    const showing = this.ask.open;
    this.asked = bytes;
    if (showing) return;
    this.ask.returnValue = '';
    this.ask.showModal();
    /** @type {HTMLElement} */ (this.ask.querySelector('#ask-cancel')).focus();
  }

  /**
   * @private
   * @param {Uint8Array} bytes
   */
  open(bytes) {
    this.opened = bytes;
    this.queue.pushOpen();
  }
}
