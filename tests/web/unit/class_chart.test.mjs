// The class's chart (class_chart.js): its bars counted from the results the
// program made of the files, which cards each bar shows, and what a screen
// reader is told of it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { ClassChart } = loadScripts('class_chart.js');

// A file's result as the worker sends it: a figure or a file not read.
const figure = (sum, closed) => ({ figure: true, closed, sum: String(sum) });
const unread = { figure: false, closed: false, sum: '0' };
/** @param {any[]} bars */
const shortly = (bars) => bars.map((b) => `${b.group} ${b.key} ${b.label} ${b.count}`);

describe('the bars of a class', () => {
  /** @type {Array<[string, any[], string[]]>} */
  const cases = [
    ['no files yet: closed and open, at none', [], ['shape closed 閉じた 0', 'shape open 閉じていない 0']],
    [
      'a whole turn, twice and three times each a bar of its own, the smallest first',
      [figure(1080, true), figure(360, true), figure(720, true), figure(360, true)],
      [
        'shape closed 閉じた 4',
        'shape open 閉じていない 0',
        'sum sum:360 360° 2',
        'sum sum:720 720° 1',
        'sum sum:1080 1080° 1',
      ],
    ],
    [
      'the sums that are no whole turn share one bar, last; no sum at all is one of them',
      [figure(270, false), figure(362.5, false), figure(360, false), figure(0, false), figure(-360, true)],
      [
        'shape closed 閉じた 1',
        'shape open 閉じていない 4',
        'sum sum:-360 -360° 1',
        'sum sum:360 360° 1',
        'sum sum:other そのほか 3',
      ],
    ],
    [
      'files not read: a bar of their own, and no sum',
      [unread, figure(360, true), unread],
      ['shape closed 閉じた 1', 'shape open 閉じていない 0', 'shape unread 読めない 2', 'sum sum:360 360° 1'],
    ],
  ];
  for (const [what, results, bars] of cases) {
    test(what, () => assert.deepEqual(shortly(ClassChart.count(results)), bars));
  }

  test('every file is counted once among the shapes, every figure once among the sums', () => {
    const results = [...Array(40).keys()].map((i) => (i % 9 === 0 ? unread : figure((i % 4) * 180, i % 3 === 0)));
    const bars = ClassChart.count(results);
    const total = (group) => bars.filter((b) => b.group === group).reduce((n, b) => n + b.count, 0);
    assert.equal(total('shape'), 40);
    assert.equal(total('sum'), results.filter((r) => r.figure).length);
  });
});

describe('the cards a bar shows', () => {
  const results = [figure(360, true), figure(720, true), figure(270, false), unread];
  /** @type {Array<[string | null, boolean[]]>} */
  const cases = [
    [null, [true, true, true, true]],
    ['closed', [true, true, false, false]],
    ['open', [false, false, true, false]],
    ['unread', [false, false, false, true]],
    ['sum:360', [true, false, false, false]],
    ['sum:720', [false, true, false, false]],
    ['sum:other', [false, false, true, false]],
  ];
  for (const [key, shown] of cases) {
    test(`${key}`, () => {
      assert.deepEqual(
        results.map((r) => ClassChart.shows(r, key)),
        shown,
      );
      // Each bar's count is the number of cards it shows.
      const bar = ClassChart.count(results).find((b) => b.key === key);
      if (bar) assert.equal(bar.count, shown.filter(Boolean).length, `the count of ${key}`);
    });
  }
});

describe('the chart in words', () => {
  /** @type {Array<[any[], string]>} */
  const cases = [
    [[], '形は、閉じたが 0 人、閉じていないが 0 人。'],
    [
      [figure(360, true), figure(720, true), figure(100, false), unread],
      '形は、閉じたが 2 人、閉じていないが 1 人、読めないが 1 枚。外角の和は、360°が 1 人、720°が 1 人、そのほかが 1 人。',
    ],
  ];
  for (const [results, sentence] of cases) {
    test(sentence, () => assert.equal(ClassChart.sentence(ClassChart.count(results)), sentence));
  }
});
