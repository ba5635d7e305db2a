// A class's hand-ins as one ZIP archive (a learning site's "download all"),
// read as gaikaku-replay --summary reads one (io/zip_archive.h): the central
// directory parsed here, a file of it inflated by the browser's own
// DecompressionStream only when the class view reads it, so that one file of
// the archive is in memory at a time; names in UTF-8 where the archive says
// so and in code page 932 otherwise; and every entry that could do harm a
// card with its reason, by the program's own numbers and bounds.
'use strict';

/**
 * Where a file of an archive lies, and what its directory says of it.
 * @typedef {object} ZipPlace
 * @property {number} at its local header
 * @property {number} packed its bytes in the archive
 * @property {number} size its bytes inflated
 * @property {number} crc
 * @property {number} method
 * @property {number} fault one of GaikakuConstants.archive.faults, or 0
 */

/** The CRC-32 of each byte alone, from which ClassZip.crc32 makes that of many. */
const classZipCrcs = Uint32Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; k++) n = (n >>> 1) ^ (0xedb88320 & -(n & 1));
  return n >>> 0;
});

/** A file of an archive, named by the archive and its path in it, inflated when it is read. */
class ClassZipFile extends File {
  /**
   * @param {Blob} archive
   * @param {string} name
   * @param {ZipPlace} place
   */
  constructor(archive, name, place) {
    super([], name);
    // A File's own name may not hold a "/" in every browser.
    Object.defineProperty(this, 'name', { value: name });
    /** @private */
    this.archive = archive;
    /** @private */
    this.place = place;
    /** Why the file gives no bytes, once known: one of GaikakuConstants.archive.faults, or 0. */
    this.refusal = place.fault;
  }

  /**
   * A file that gives no bytes, for the reason given.
   * @param {string} name
   * @param {number} fault one of GaikakuConstants.archive.faults
   */
  static refused(name, fault) {
    return new ClassZipFile(new Blob(), name, /** @type {ZipPlace} */ ({ fault }));
  }

  /** @returns {Blob} the whole file: the reader holds it to the bound itself */
  slice() {
    return this;
  }

  /** @returns {Promise<ArrayBuffer>} */
  async arrayBuffer() {
    const bytes = this.refusal ? this.refusal : await ClassZip.read(this.archive, this.place);
    if (typeof bytes === 'number') {
      this.refusal = bytes;
      throw new Error('refused');
    }
    return /** @type {ArrayBuffer} */ (bytes.buffer);
  }
}

const ClassZip = Object.freeze({
  /**
   * Where the record that ends the central directory starts in the last
   * bytes of a file, found from the end, where its comment ends the file.
   * @param {Uint8Array} tail
   * @returns {number} its place, or -1 for none
   */
  endRecord(tail) {
    for (let at = tail.length - 22; at >= 0; at--) {
      if (ClassZip.u32(tail, at) === 0x06054b50 && at + 22 + ClassZip.u16(tail, at + 20) === tail.length) return at;
    }
    return -1;
  },

  /**
   * Whether a file is a ZIP archive by its bytes: a local header first, or
   * the end record last (an empty archive, or one behind a program).
   * @param {Blob} file
   * @param {Uint8Array | null} [whole] its bytes, where the page has read them whole already
   * @returns {Promise<boolean>}
   */
  async isZip(file, whole = null) {
    const head = whole ? whole.subarray(0, 8) : await ClassZip.bytes(file.slice(0, 8));
    // A saved picture is none, whatever its last bytes happen to be.
    if (String.fromCharCode(...head) === '\x89PNG\r\n\x1a\n') return false;
    return ClassZip.u32(head, 0) === 0x04034b50 || ClassZip.endRecord(whole || (await ClassZip.tail(file))) >= 0;
  },

  /**
   * The files of an archive in the order of its directory, folders left
   * out; or one file that says why the archive gives none.
   * @param {File} archive
   * @returns {Promise<File[]>}
   */
  async files(archive) {
    const { mostEntries, faults } = GaikakuConstants.archive;
    const { u16, u32 } = ClassZip;
    const tail = await ClassZip.tail(archive);
    const end = ClassZip.endRecord(tail);
    const from = u32(tail, end + 16);
    const size = u32(tail, end + 12);
    let fault = end < 0 || from + size > archive.size - tail.length + end ? faults.damagedArchive : 0;
    if (!fault && u16(tail, end + 10) > mostEntries) fault = faults.tooManyEntries;
    const directory = fault ? tail : await ClassZip.bytes(archive.slice(from, from + size));
    /** @type {File[]} */
    const files = [];
    for (let at = 0, i = 0; !fault && i < u16(tail, end + 10); i++) {
      const entry = ClassZip.entry(directory, at);
      if (!entry) fault = faults.damagedArchive;
      else if (!entry.name.endsWith('/'))
        files.push(new ClassZipFile(archive, `${archive.name}/${entry.name}`, entry.place));
      at = entry ? entry.next : 0;
    }
    return fault ? [ClassZipFile.refused(archive.name, fault)] : files;
  },

  /**
   * The entry of the directory at a place.
   * @param {Uint8Array} d the directory
   * @param {number} at
   * @returns {{ name: string, place: ZipPlace, next: number } | null} nothing where the directory is damaged
   */
  entry(d, at) {
    const { u16, u32 } = ClassZip;
    if (at + 46 > d.length || u32(d, at) !== 0x02014b50) return null;
    const flags = u16(d, at + 8);
    const nameEnd = at + 46 + u16(d, at + 28);
    const next = nameEnd + u16(d, at + 30) + u16(d, at + 32);
    if (next > d.length) return null;
    const raw = d.subarray(at + 46, nameEnd);
    let name;
    try {
      name =
        ClassZip.unicodeName(d.subarray(nameEnd, nameEnd + u16(d, at + 30)), raw) ??
        ClassZip.text(raw, flags & 0x800 ? 'utf-8' : 'shift_jis');
    } catch (e) {
      return null; // a name that says it is UTF-8 and is not
    }
    const method = u16(d, at + 10);
    const place = {
      at: u32(d, at + 42),
      packed: u32(d, at + 20),
      size: u32(d, at + 24),
      crc: u32(d, at + 16),
      method,
      fault: 0,
    };
    place.fault = ClassZip.fault(name, flags, place);
    return { name, place, next };
  },

  /**
   * Why a file of an archive is refused before a byte of it is read, as the
   * program refuses it, in the same order.
   * @param {string} name
   * @param {number} flags
   * @param {ZipPlace} place
   * @returns {number} one of GaikakuConstants.archive.faults, or 0
   */
  fault(name, flags, place) {
    const { faults, mostBytes } = GaikakuConstants.archive;
    if (ClassZip.unsafe(name)) return faults.unsafePath;
    if (flags & 1) return faults.encrypted;
    if (place.method !== 0 && place.method !== 8) return faults.unsupportedMethod;
    return place.size > mostBytes ? faults.tooLarge : 0;
  },

  /**
   * Whether a name could place a file outside the folder it is unpacked in
   * (io::IsUnsafeEntryName).
   * @param {string} name
   * @returns {boolean}
   */
  unsafe(name) {
    const parts = name.split('/');
    return !name || name[0] === '/' || name.includes('\\') || parts[0].includes(':') || parts.includes('..');
  },

  /**
   * The UTF-8 name of an Info-ZIP Unicode path field among the extra fields,
   * which stands for the name it was made from.
   * @param {Uint8Array} extra
   * @param {Uint8Array} raw the name as the directory holds it
   * @returns {string | null}
   */
  unicodeName(extra, raw) {
    const { u16, u32 } = ClassZip;
    for (let at = 0, end = 0; at + 4 <= extra.length; at = end) {
      end = at + 4 + u16(extra, at + 2);
      if (
        u16(extra, at) === 0x7075 &&
        end <= extra.length &&
        extra[at + 4] === 1 &&
        u32(extra, at + 5) === ClassZip.crc32(raw)
      ) {
        return ClassZip.text(extra.subarray(at + 9, end), 'utf-8');
      }
    }
    return null;
  },

  /**
   * A file's bytes, never more than the bound of a file read whole whatever
   * the archive says of their size.
   * @param {Blob} archive
   * @param {ZipPlace} place
   * @returns {Promise<Uint8Array | number>} the bytes, or the fault that leaves none
   */
  async read(archive, place) {
    const { faults, mostBytes } = GaikakuConstants.archive;
    const { u16, u32 } = ClassZip;
    const header = await ClassZip.bytes(archive.slice(place.at, place.at + 30));
    if (header.length < 30 || u32(header, 0) !== 0x04034b50) return faults.damagedEntry;
    const start = place.at + 30 + u16(header, 26) + u16(header, 28);
    const packed = archive.slice(start, start + place.packed);
    if (packed.size < place.packed || (place.method === 0 && place.packed !== place.size)) return faults.damagedEntry;
    const stream =
      place.method === 0 ? packed.stream() : packed.stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    /** @type {Uint8Array[]} */
    const chunks = [];
    let size = 0;
    try {
      for (let part = await reader.read(); !part.done; part = await reader.read()) {
        size += part.value.length;
        if (size > mostBytes) {
          reader.cancel();
          return faults.tooLarge;
        }
        chunks.push(part.value);
      }
    } catch (e) {
      return faults.damagedEntry;
    }
    const bytes = new Uint8Array(size);
    chunks.reduce((at, chunk) => (bytes.set(chunk, at), at + chunk.length), 0);
    return ClassZip.crc32(bytes) === place.crc ? bytes : faults.damagedEntry;
  },

  /**
   * @param {Uint8Array} bytes
   * @param {string} encoding
   * @returns {string} the text, a byte order mark kept; UTF-8 that is none throws
   */
  text(bytes, encoding) {
    return new TextDecoder(encoding, { fatal: encoding === 'utf-8', ignoreBOM: true }).decode(bytes);
  },

  /**
   * @param {Uint8Array} bytes
   * @returns {number} their CRC-32, as ZIP checks a file
   */
  crc32(bytes) {
    let crc = ~0;
    for (const byte of bytes) crc = (crc >>> 8) ^ classZipCrcs[(crc ^ byte) & 0xff];
    return ~crc >>> 0;
  },

  /** @param {Blob} file @returns {Promise<Uint8Array>} its last bytes, where the end record lies */
  tail(file) {
    return ClassZip.bytes(file.slice(Math.max(0, file.size - 22 - 0xffff)));
  },

  /** @param {Blob} blob @returns {Promise<Uint8Array>} */
  async bytes(blob) {
    return new Uint8Array(await blob.arrayBuffer());
  },

  /** @param {Uint8Array} b @param {number} at */
  u16(b, at) {
    return b[at] | (b[at + 1] << 8);
  },

  /** @param {Uint8Array} b @param {number} at */
  u32(b, at) {
    return (ClassZip.u16(b, at) | (ClassZip.u16(b, at + 2) << 16)) >>> 0;
  },
});
