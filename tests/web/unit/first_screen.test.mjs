// The lesson's first screen as the page carries it: packed at build time
// (first_screen.mjs) and unpacked by the page (page_first_screen.js) into
// the very pixels it was made of, the colours in the canvas's byte order.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { inflateRawSync } from 'node:zlib';

import { deflatedText, packScreen } from '../../../hosts/web/first_screen.mjs';
import { loadScripts } from './page_scripts.mjs';

const { PageFirstScreen } = loadScripts('page_program.js', 'page_first_screen.js');

/** A screen of two cells by two, each pixel's colour given by a function of its place. */
function screen(colourAt) {
  const [width, height] = [16, 32];
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rgb.set(colourAt(x, y), (y * width + x) * 3);
  }
  return { width, height, rgb };
}

const black = [0, 0, 0];
const white = [255, 255, 255];
const blue = [0x60, 0x80, 0xff];

describe('the first screen, packed and unpacked', () => {
  /** @type {[string, (x: number, y: number) => number[]][]} */
  const cases = [
    ['all background', () => black],
    ['a line across both cells of a row', (x, y) => (y === 5 ? blue : black)],
    ['a dot in each cell, of two colours', (x, y) => (x % 8 === 3 && y % 16 === 7 ? (x < 8 ? white : blue) : black)],
    ['more set pixels than background, the background still the most', (x, y) => ((x + y) % 3 === 0 ? white : black)],
    ['a run of one colour longer than a byte counts', (x, y) => (y < 20 ? white : black)],
    ['each pixel its own of three', (x, y) => [black, white, blue][(x * 7 + y) % 3]],
  ];
  for (const [what, colourAt] of cases) {
    test(what, () => {
      const { width, height, rgb } = screen(colourAt);
      const packed = inflateRawSync(Buffer.from(deflatedText(packScreen(rgb, width, height)), 'base64'));
      const unpacked = PageFirstScreen.unpack(new Uint8Array(packed));
      assert.deepEqual([unpacked.width, unpacked.height], [width, height]);
      const expected = new Uint8Array(width * height * 4);
      for (let i = 0; i < width * height; i++) expected.set([...rgb.subarray(i * 3, i * 3 + 3), 255], i * 4);
      assert.deepEqual(unpacked.rgba, expected);
    });
  }
});
