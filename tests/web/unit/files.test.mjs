// What a choice of files opens (page_opening.js), and the names files are
// downloaded under (page_download.js).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { PageOpening, PageDownload } = loadScripts('page_opening.js', 'page_download.js');

describe('files chosen or dropped', () => {
  const file = (name) => ({ name });
  const cases = [
    ['none (a text dropped)', null, 'nothing'],
    ['an empty list', [], 'nothing'],
    ['one picture', [file('a.png')], 'picture'],
    ['two pictures', [file('a.png'), file('b.png')], 'class'],
    ['forty pictures', Array.from({ length: 40 }, (_, i) => file(`${i}.png`)), 'class'],
  ];
  for (const [what, files, opened] of cases) {
    test(`${what}: ${opened}`, () => assert.equal(PageOpening.classify(files), opened));
  }
});

describe('the small files of a class, read whole at once', () => {
  const { wholeReadBytes, wholeReadTotal } = PageOpening;
  /** @param {number} size @param {number} [mark] its first byte */
  const file = (size, mark = 1) => new File([new Uint8Array(size).fill(mark, 0, 1)], 'f.png');
  const unreadable = { size: 10, arrayBuffer: () => Promise.reject(new Error('gone')) };
  /** @param {Array<File | typeof unreadable>} files */
  const read = async (files) => (await PageOpening.readSmall(files)).map((b) => (b ? [b.length, b[0]] : null));

  test('a picture is read whole, a larger file and an unreadable one are not', async () =>
    assert.deepEqual(await read([file(10, 7), file(wholeReadBytes + 1), unreadable, file(wholeReadBytes, 9)]), [
      [10, 7],
      null,
      null,
      [wholeReadBytes, 9],
    ]));
  test('a class larger than the bound is read whole only as far as the bound allows', async () => {
    const fit = wholeReadTotal / wholeReadBytes;
    const got = await read(Array.from({ length: fit + 2 }, () => file(wholeReadBytes)));
    assert.equal(got.filter(Boolean).length, fit);
    assert.deepEqual(got.slice(fit), [null, null]);
  });
});

describe('the name of a download', () => {
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    ['a picture', 'gaikaku', new Date(2024, 8, 23, 9, 5, 7), 'png', 'gaikaku-20240923-090507.png'],
    [
      'the class table',
      'gaikaku-class',
      new Date(2025, 11, 31, 23, 59, 59),
      'csv',
      'gaikaku-class-20251231-235959.csv',
    ],
    ['new year', 'gaikaku', new Date(2026, 0, 1, 0, 0, 0), 'png', 'gaikaku-20260101-000000.png'],
  ];
  for (const [what, stem, when, extension, name] of cases) {
    test(what, () => assert.equal(PageDownload.name(stem, when, extension), name));
  }
});
