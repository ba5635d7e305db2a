// A small ZIP writer for the tests: every field as a test needs it, lies
// included (a size, a check sum), so that an archive made to do harm is as
// easy to make as a class's hand-ins.
import { deflateRawSync } from 'node:zlib';

const kFlagUtf8 = 0x800;
const kFlagEncrypted = 1;

/**
 * @typedef {object} ZipEntry
 * @property {string | Uint8Array} name a string is written as UTF-8
 * @property {string | Uint8Array} [data] a string is written as UTF-8
 * @property {boolean} [utf8] whether the entry says its name is UTF-8 (bit 11); true unless false
 * @property {number} [method] 0 stored, 8 deflated (the default), or any other
 * @property {boolean} [encrypted]
 * @property {number} [declaredSize] a lie about its size
 * @property {number} [declaredCrc] a lie about its check sum
 * @property {Uint8Array} [extra] its extra fields, in the directory and the local header
 */

/** @param {string | Uint8Array} text */
const bytesOf = (text) => (typeof text === 'string' ? new TextEncoder().encode(text) : text);

/** @param {Uint8Array} bytes @returns {number} their CRC-32 */
export function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

/** A growing run of little-endian fields. */
class Fields {
  constructor() {
    /** @type {number[]} */
    this.bytes = [];
  }
  u16(v) {
    this.bytes.push(v & 0xff, (v >>> 8) & 0xff);
    return this;
  }
  u32(v) {
    return this.u16(v & 0xffff).u16(v >>> 16);
  }
  raw(b) {
    for (const x of b) this.bytes.push(x);
    return this;
  }
}

/**
 * An archive of the entries, after prefix bytes, its offsets counted from the file's start.
 * @param {ZipEntry[]} entries
 * @param {Uint8Array} [prefix]
 * @returns {Uint8Array}
 */
export function zip(entries, prefix = new Uint8Array()) {
  const out = new Fields().raw(prefix);
  const directory = new Fields();
  for (const e of entries) {
    const data = bytesOf(e.data ?? '');
    const name = bytesOf(e.name);
    const extra = e.extra ?? new Uint8Array();
    const method = e.method ?? 8;
    const packed = method === 8 ? deflateRawSync(data, { level: 9 }) : data;
    const flags = (e.utf8 === false ? 0 : kFlagUtf8) | (e.encrypted ? kFlagEncrypted : 0);
    const common = new Fields()
      .u16(20)
      .u16(flags)
      .u16(method)
      .u32(0)
      .u32(e.declaredCrc ?? crc32(data))
      .u32(packed.length)
      .u32(e.declaredSize ?? data.length)
      .u16(name.length)
      .u16(extra.length).bytes;
    const offset = out.bytes.length;
    out.u32(0x04034b50).raw(common).raw(name).raw(extra).raw(packed);
    directory.u32(0x02014b50).u16(20).raw(common).u16(0).u16(0).u16(0).u32(0).u32(offset).raw(name).raw(extra);
  }
  const directoryAt = out.bytes.length;
  out.raw(directory.bytes).u32(0x06054b50).u32(0).u16(entries.length).u16(entries.length);
  out.u32(directory.bytes.length).u32(directoryAt).u16(0);
  return Uint8Array.from(out.bytes);
}

/**
 * The Info-ZIP field that gives a name in UTF-8 for the name the directory holds.
 * @param {Uint8Array} raw
 * @param {string} name
 * @returns {Uint8Array}
 */
export function unicodePathField(raw, name) {
  const utf8 = new TextEncoder().encode(name);
  return Uint8Array.from(
    new Fields()
      .u16(0x7075)
      .u16(5 + utf8.length)
      .raw([1])
      .u32(crc32(raw))
      .raw(utf8).bytes,
  );
}
