// The lesson's first screen, written into the page at build time so that the
// page shows it before its program is unpacked: the screen the native replay
// draws for a run of no keys (the instructions, the same for every new
// lesson), packed small. The screen is text of 8 x 16 cells on one
// background: for each cell, column by column of cells and row by row of
// them, its sixteen rows of eight pixels as bits (set: not the background),
// and then the colours of the set pixels, in the same order, as runs. A
// glyph that comes back (キ, ー, し) is then the same sixteen bytes again,
// which deflate finds.
//
//   node first_screen.mjs --replay gaikaku-replay --out first-screen.txt
//
// writes the packed screen as raw deflate in base64 (page_first_screen.js
// unpacks it), beside the target and renamed over it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { constants, deflateRawSync, inflateSync } from 'node:zlib';

/** The cells the screen is packed by, the text's. */
export const kCellWidth = 8;
export const kCellHeight = 16;
/** The longest run of one colour a byte counts. */
const kLongestRun = 255;
/** The replay's status for a script that ran out before the lesson ended, as an empty one does. */
const kRanOut = 3;

/**
 * The pixels of a PNG as the replay writes it: 8-bit RGB, not interlaced.
 * @param {Buffer} png
 * @returns {{ width: number, height: number, rgb: Uint8Array }}
 */
export function decodeRgbPng(png) {
  let at = 8;
  const data = [];
  let width = 0;
  let height = 0;
  while (at < png.length) {
    const size = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('the screen is not 8-bit RGB');
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) unfilterRow(raw, y, stride, rgb);
  return { width, height, rgb };
}

/**
 * @param {Buffer} raw the PNG's rows, each after its filter's byte
 * @param {number} y
 * @param {number} stride
 * @param {Uint8Array} rgb where the row goes, below the one before it
 */
function unfilterRow(raw, y, stride, rgb) {
  const filter = raw[y * (stride + 1)];
  const from = y * (stride + 1) + 1;
  const to = y * stride;
  for (let x = 0; x < stride; x++) {
    const left = x >= 3 ? rgb[to + x - 3] : 0;
    const up = y > 0 ? rgb[to + x - stride] : 0;
    const upLeft = x >= 3 && y > 0 ? rgb[to + x - stride - 3] : 0;
    const guesses = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)];
    rgb[to + x] = (raw[from + x] + guesses[filter]) & 0xff;
  }
}

/**
 * @param {number} a
 * @param {number} b
 * @param {number} c
 * @returns {number} PNG's Paeth guess
 */
function paeth(a, b, c) {
  const p = a + b - c;
  const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

/**
 * Packs a screen (before deflate): its size in cells, its colours (the
 * background first), the cells' bits and the colours' runs.
 * @param {Uint8Array} rgb
 * @param {number} width a whole number of cells
 * @param {number} height a whole number of cells
 * @returns {Uint8Array}
 */
export function packScreen(rgb, width, height) {
  const key = (/** @type {number} */ i) => (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
  /** @type {Map<number, number>} */
  const counts = new Map();
  for (let i = 0; i < width * height; i++) counts.set(key(i), (counts.get(key(i)) || 0) + 1);
  const colours = [...counts.keys()].sort(
    (a, b) => /** @type {number} */ (counts.get(b)) - /** @type {number} */ (counts.get(a)),
  );
  const bits = [];
  const set = [];
  for (let cy = 0; cy < height / kCellHeight; cy++) {
    for (let cx = 0; cx < width / kCellWidth; cx++) {
      for (let y = cy * kCellHeight; y < (cy + 1) * kCellHeight; y++) {
        let byte = 0;
        for (let x = cx * kCellWidth; x < (cx + 1) * kCellWidth; x++) {
          const colour = colours.indexOf(key(y * width + x));
          byte = (byte << 1) | (colour > 0 ? 1 : 0);
          if (colour > 0) set.push(colour);
        }
        bits.push(byte);
      }
    }
  }
  const runs = [];
  for (let i = 0; i < set.length;) {
    let length = 1;
    while (i + length < set.length && set[i + length] === set[i] && length < kLongestRun) length++;
    runs.push(set[i], length);
    i += length;
  }
  const header = [width / kCellWidth, height / kCellHeight, colours.length];
  for (const c of colours) header.push(c >> 16, (c >> 8) & 0xff, c & 0xff);
  return Uint8Array.from([...header, ...bits, ...runs]);
}

/**
 * @param {Uint8Array} packed
 * @returns {string} the packed screen deflated, in base64
 */
export function deflatedText(packed) {
  return deflateRawSync(packed, { level: constants.Z_BEST_COMPRESSION, memLevel: 9 }).toString('base64');
}

/**
 * The replay's screen for a run of no keys.
 * @param {string} replay
 * @returns {Buffer} its PNG
 */
function firstScreenPng(replay) {
  const dir = mkdtempSync(join(tmpdir(), 'gaikaku-first-screen-'));
  try {
    const script = join(dir, 'none.keys');
    const png = join(dir, 'first.png');
    writeFileSync(script, '');
    const run = spawnSync(replay, ['--png', png, script], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (run.status !== kRanOut)
      throw new Error(`${replay} ended with ${run.status ?? run.signal}, not as a script that runs out`);
    return readFileSync(png);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  try {
    const [, replay, , out] = process.argv.slice(2);
    if (process.argv[2] !== '--replay' || process.argv[4] !== '--out' || !replay || !out)
      throw new Error('usage: first_screen.mjs --replay gaikaku-replay --out FILE');
    const { width, height, rgb } = decodeRgbPng(firstScreenPng(replay));
    writeFileSync(`${out}.tmp`, deflatedText(packScreen(rgb, width, height)));
    renameSync(`${out}.tmp`, out);
  } catch (e) {
    process.stderr.write(`first_screen: ${/** @type {Error} */ (e).message}\n`);
    process.exitCode = 1;
  }
}
