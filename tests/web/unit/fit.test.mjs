// The arithmetic of the page's layout (page_fit.js): the screen's fit in a
// room, the device pixels that show each screen pixel, the keys' size, the
// screen's box and the text field's place.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts, pageConstants } from './page_scripts.mjs';

const { PageFit } = loadScripts('page_fit.js');
const { screenWidth: kWidth, screenHeight: kHeight, cellWidth, cellHeight, promptRow } = pageConstants();

describe('the fit of the screen in a room of device pixels', () => {
  const cases = [
    ['exactly the screen', kWidth, kHeight, { kind: 'whole', scale: 1, width: kWidth, height: kHeight }],
    [
      'twice the screen and a little',
      2 * kWidth + 30,
      2 * kHeight + 5,
      { kind: 'whole', scale: 2, width: 2 * kWidth, height: 2 * kHeight },
    ],
    // A whole scale within a tenth of the largest that fits is kept; one
    // further below it gives way to the largest, on device pixels.
    ['1.1 times is once', 704, 440, { kind: 'whole', scale: 1, width: kWidth, height: kHeight }],
    ['1.125 times is mapped', 720, 450, { kind: 'mapped', scale: 1.125, width: 720, height: 450 }],
    ['1.4 times, limited by the height', 1000, 560, { kind: 'mapped', scale: 1.4, width: 896, height: 560 }],
    ['1.75 times, limited by the height', 1200, 700, { kind: 'mapped', scale: 1.75, width: 1120, height: 700 }],
    ['1.5625 times, limited by the width', 1000, 1000, { kind: 'mapped', scale: 1.5625, width: 1000, height: 625 }],
    ['2.2 times is twice', 1408, 880, { kind: 'whole', scale: 2, width: 2 * kWidth, height: 2 * kHeight }],
    ['2.25 times is mapped', 1440, 900, { kind: 'mapped', scale: 2.25, width: 1440, height: 900 }],
    // A 1920 x 1080 projector in full screen: twice would leave half of it.
    ['2.7 times, limited by the height', 1920, 1080, { kind: 'mapped', scale: 2.7, width: 1728, height: 1080 }],
    ['2.9 times is mapped', 1856, 1160, { kind: 'mapped', scale: 2.9, width: 1856, height: 1160 }],
    ['3.3 times is three times', 2112, 1320, { kind: 'whole', scale: 3, width: 3 * kWidth, height: 3 * kHeight }],
    ['half the screen', kWidth / 2, kHeight, { kind: 'shrunk', scale: 0.5, width: kWidth / 2, height: kHeight / 2 }],
  ];
  for (const [what, width, height, expected] of cases) {
    test(what, () => assert.deepEqual(PageFit.fitting(width, height), expected));
  }
});

describe('the screen pixel under each device pixel', () => {
  for (const [count, size] of [
    [640, 640],
    [896, 640],
    [1000, 640],
    [560, 400],
    [401, 400],
  ]) {
    test(`${count} device pixels for ${size}`, () => {
      const map = PageFit.nearest(count, size);
      assert.equal(map.length, count + 1);
      assert.equal(map[count], size, 'past the end');
      for (let i = 0; i < count; i++) {
        // The screen pixel whose span holds the device pixel's centre.
        assert.ok(map[i] * count <= (i + 0.5) * size && (i + 0.5) * size < (map[i] + 1) * count, `device pixel ${i}`);
      }
      // Every screen pixel is shown, and firstShowing finds where.
      for (let p = 0; p < size; p++) {
        const first = PageFit.firstShowing(map, p);
        assert.equal(map[first], p, `screen pixel ${p}`);
        assert.ok(first === 0 || map[first - 1] < p);
      }
      assert.equal(PageFit.firstShowing(map, size), count);
    });
  }
});

describe('the on-screen keys along a line', () => {
  const cases = [
    [2000, 52],
    [1366, 52],
    [800, 38],
    [390, 18],
    [100, 18],
    [68 + 19 * 30 + 18, 30],
  ];
  for (const [line, size] of cases) {
    test(`${line} CSS pixels: keys of ${size}`, () => assert.equal(PageFit.keySize(line), size));
  }
});

describe("the screen's box in its room", () => {
  const whole = { kind: 'whole', scale: 2, width: 1280, height: 800 };
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    [
      'centred at ratio 1',
      { width: 1366, height: 900, fit: whole },
      1,
      { left: 43, top: 50, width: 1280, height: 800, unit: 2 },
    ],
    // 1366 - 1280 / 1.5 leaves 512.67 CSS pixels, 769 device pixels: the screen starts at the 385th.
    [
      'on whole device pixels at ratio 1.5',
      { width: 1366, height: 900, fit: whole },
      1.5,
      {
        left: 256.6666666666667,
        top: 183.33333333333334,
        width: 853.3333333333334,
        height: 533.3333333333334,
        unit: 1.3333333333333335,
      },
    ],
    [
      'shrunk, in CSS pixels',
      { width: 320, height: 300, fit: PageFit.fitting(320, 300) },
      1,
      { left: 0, top: 50, width: 320, height: 200, unit: 0.5 },
    ],
    [
      'shrunk no smaller than a twentieth',
      { width: 10, height: 10, fit: PageFit.fitting(10, 10) },
      1,
      { left: -11, top: -5, width: 32, height: 20, unit: 0.05 },
    ],
  ];
  for (const [what, room, ratio, expected] of cases) {
    test(what, () => assert.deepEqual(PageFit.screenBox(room, ratio), expected));
  }
});

describe('the text field on the prompt row', () => {
  test('cells of a row: one-byte characters one, the others two', () => {
    assert.equal(PageFit.cellsOf('ab1'), 3);
    assert.equal(PageFit.cellsOf('ｱｲ'), 2);
    assert.equal(PageFit.cellsOf('外角'), 4);
    assert.equal(PageFit.cellsOf(''), 0);
  });
  const columns = [
    ['', PageFit.fieldColumn],
    ['    ', PageFit.fieldColumn],
    ['    外角？', 10],
    ['    90  ', 6],
    ['x'.repeat(85), 79],
  ];
  for (const [row, column] of columns) {
    test(`after "${row}": column ${column}`, () => assert.equal(PageFit.fieldColumnAfter(row), column));
  }
  const box = { left: 10, top: 20, width: 1280, height: 800, unit: 2 };
  test('from its column to the right edge, on the prompt row', () => {
    assert.deepEqual(PageFit.fieldBox(box, 30), {
      left: 10 + 30 * cellWidth * 2,
      top: 20 + promptRow * cellHeight * 2,
      width: 50 * cellWidth * 2,
      height: cellHeight * 2,
    });
  });
  test('never narrower than ten cells', () => {
    assert.equal(PageFit.fieldBox(box, 78).width, 10 * cellWidth * 2);
  });
  test('never lower than 16 pixels', () => {
    assert.equal(PageFit.fieldBox({ ...box, unit: 0.5 }, 30).height, 16);
  });
});
