// The class view's rules (class_order.js): its orders, where a card just
// drawn goes, its progress line, and the arrow keys in its grid.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { ClassOrder } = loadScripts('class_order.js');

// A card of a file, drawn with a result or not yet.
const card = (index, name, result = null) => ({ file: { name }, index, result });
const figure = (sum, closed) => ({ figure: true, closed, sum: String(sum) });
const refused = { figure: false, closed: false, sum: '0' };

const cards = [
  card(0, '10.png', figure(360, true)),
  card(1, '9.png', figure(180, false)),
  card(2, 'b.png', refused),
  card(3, 'a.png'),
  card(4, '9.png', figure(720, true)),
  card(5, 'あ.png', figure(180, true)),
];
const names = (list) => list.map((c) => `${c.index}:${c.file.name}`);

describe('the orders of the cards', () => {
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    [
      'by name, numbers by their value, then as opened',
      'name',
      ['1:9.png', '4:9.png', '0:10.png', '3:a.png', '2:b.png', '5:あ.png'],
    ],
    [
      'closed first, then open, then not read, then not drawn',
      'closed',
      ['4:9.png', '0:10.png', '5:あ.png', '1:9.png', '2:b.png', '3:a.png'],
    ],
    [
      'the smallest sum first, those without a figure last',
      'sum',
      ['1:9.png', '5:あ.png', '0:10.png', '4:9.png', '3:a.png', '2:b.png'],
    ],
  ];
  for (const [what, order, expected] of cases) {
    test(what, () => assert.deepEqual(names([...cards].sort(ClassOrder.sorter(order))), expected));
  }
});

describe('a card just drawn among those shown', () => {
  const shown = [cards[0], cards[1], cards[5]];
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    ['by name, before the first larger', card(6, '5.png', figure(1, true)), 'name', '1:9.png'],
    ['by name, at the end', card(6, 'ん.png', figure(1, true)), 'name', null],
    ['by sum, before the first larger', card(6, 'z.png', figure(200, true)), 'sum', '0:10.png'],
    ['by sum, a refused file at the end', card(6, '0.png', refused), 'sum', null],
    ['closed, an open figure before the others open', card(6, '0.png', figure(1, false)), 'closed', '1:9.png'],
    ['itself, if shown, is no place', cards[1], 'name', '0:10.png'],
  ];
  for (const [what, drawn, order, before] of cases) {
    test(what, () => {
      const place = ClassOrder.placeBefore(drawn, shown, order);
      assert.equal(place && names([place])[0], before);
    });
  }
  test('in every order, the first of the shown cards sorted that sorts after it', () => {
    for (const order of /** @type {const} */ (['name', 'closed', 'sum'])) {
      const sorter = ClassOrder.sorter(order);
      for (const drawn of cards) {
        const others = cards.filter((c) => c !== drawn);
        const expected = [...others].sort(sorter).find((c) => sorter(drawn, c) < 0) || null;
        assert.equal(ClassOrder.placeBefore(drawn, [...cards].reverse(), order), expected, `${order}: ${drawn.index}`);
      }
    }
  });
});

describe('the progress line', () => {
  // A fault's own words never reach the teacher, whatever they are.
  const kStopped = '一覧を作る途中で止まりました。ページを読み込み直してください。';
  /** @type {Array<[object, string, boolean]>} */
  const cases = [
    [{ total: 40, drawn: 3, refused: 0, fault: null }, '3 / 40 枚を読み込みました', false],
    [{ total: 40, drawn: 40, refused: 0, fault: null }, '40 枚を読み込みました', true],
    [{ total: 40, drawn: 40, refused: 2, fault: null }, '40 枚を読み込みました（読めなかったもの 2 枚）', true],
    [{ total: 0, drawn: 0, refused: 0, fault: null }, '0 枚を読み込みました', true],
    [{ total: 40, drawn: 40, refused: 0, fault: 'out of memory' }, kStopped, false],
    [{ total: 40, drawn: 3, refused: 1, fault: 'TypeError: incorrect header check' }, kStopped, false],
  ];
  for (const [progress, line, ready] of cases) {
    test(`${line} (${progress.drawn} / ${progress.total})`, () => {
      assert.equal(ClassOrder.progressText(progress), line);
      assert.equal(ClassOrder.tableReady(progress), ready, 'the table can be saved');
    });
  }
});

describe('the arrow keys in the grid', () => {
  test('the columns are the cards before the second row', () => {
    assert.equal(ClassOrder.columnsOf([4, 4, 4, 90, 90]), 3);
    assert.equal(ClassOrder.columnsOf([4, 4, 4]), 3, 'one row');
    assert.equal(ClassOrder.columnsOf([4]), 1);
  });
  // Ten cards in rows of four.
  const cases = [
    [5, 'ArrowRight', 6],
    [5, 'ArrowLeft', 4],
    [5, 'ArrowDown', 9],
    [5, 'ArrowUp', 1],
    [8, 'ArrowDown', 9],
    [1, 'ArrowUp', 0],
    [0, 'ArrowLeft', 0],
    [9, 'ArrowRight', 9],
  ];
  for (const [at, key, to] of cases) {
    test(`${key} from ${at}: ${to}`, () => assert.equal(ClassOrder.moveTo(at, key, 4, 10), to));
  }
});
