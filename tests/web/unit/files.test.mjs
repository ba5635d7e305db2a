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
