// A class's hand-ins as a folder of folders, one a pupil, dropped on the
// page: every file in it and in the folders in it, named by its path from
// where the folder was dropped ("3組/山田/gaikaku.png", as gaikaku-replay
// --summary 3組/山田/gaikaku.png names it), in the order of those paths, and
// no more of them than an archive may hold.
'use strict';

const ClassFolder = Object.freeze({
  /**
   * What was dropped, taken while the drop lasts (the browser lets go of it
   * after): nothing unless a folder is among it.
   * @param {DataTransfer} transfer
   * @returns {FileSystemEntry[] | null}
   */
  dropped(transfer) {
    const items = transfer.items ? [...transfer.items] : [];
    const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const found = /** @type {FileSystemEntry[]} */ (entries.filter(Boolean));
    return found.some((entry) => entry.isDirectory) ? found : null;
  },

  /**
   * The files of the entries, each folder read to its last file.
   * @param {FileSystemEntry[]} entries
   * @returns {Promise<File[]>}
   */
  async files(entries) {
    /** @type {File[]} */
    const files = [];
    for (const entry of ClassFolder.inOrder(entries)) await ClassFolder.walk(entry, files);
    const { mostEntries, faults } = GaikakuConstants.archive;
    return files.length > mostEntries ? [ClassZipFile.refused(entries[0].name, faults.tooManyEntries)] : files;
  },

  /**
   * @param {FileSystemEntry} entry
   * @param {File[]} files where its files go, until there are more than a class takes
   */
  async walk(entry, files) {
    if (files.length > GaikakuConstants.archive.mostEntries) return;
    const path = entry.fullPath.replace(/^\//, '');
    if (entry.isFile) {
      files.push(await ClassFolder.file(/** @type {FileSystemFileEntry} */ (entry), path));
      return;
    }
    const reader = /** @type {FileSystemDirectoryEntry} */ (entry).createReader();
    /** @type {FileSystemEntry[]} */
    const children = [];
    // A folder gives its entries a batch at a time, until an empty batch.
    for (let batch = await ClassFolder.batch(reader); batch.length > 0; batch = await ClassFolder.batch(reader)) {
      children.push(...batch);
    }
    for (const child of ClassFolder.inOrder(children)) await ClassFolder.walk(child, files);
  },

  /**
   * @param {FileSystemDirectoryReader} reader
   * @returns {Promise<FileSystemEntry[]>}
   */
  batch(reader) {
    return new Promise((resolve) => reader.readEntries(resolve, () => resolve([])));
  },

  /**
   * A file named by its path; one that cannot be read is a file that says
   * so when it is read, as any unreadable file does.
   * @param {FileSystemFileEntry} entry
   * @param {string} path
   * @returns {Promise<File>}
   */
  file(entry, path) {
    return new Promise((resolve) => entry.file(resolve, () => resolve(ClassFolder.unreadable()))).then((file) =>
      Object.defineProperty(/** @type {File} */ (file), 'name', { value: path }),
    );
  },

  /** @returns {File} a file whose bytes cannot be read */
  unreadable() {
    const file = new File([], '');
    return Object.defineProperties(file, {
      slice: { value: () => file },
      arrayBuffer: { value: () => Promise.reject(new Error('unreadable')) },
    });
  },

  /**
   * @param {FileSystemEntry[]} entries
   * @returns {FileSystemEntry[]} in the order of their names, by code unit as a sorted list of paths has them
   */
  inOrder(entries) {
    return [...entries].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  },
});
