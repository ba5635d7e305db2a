// The class view's rules, pure: the orders its cards are sorted in, where a
// card just drawn goes among those drawn, what its progress line says, and
// where the arrow keys move in its grid.
'use strict';

/**
 * What the program made of a picture: its figure, or why it has none.
 * @typedef {object} CardResult
 * @property {string} name
 * @property {boolean} figure whether the file gave a figure
 * @property {number} sides
 * @property {boolean} closed
 * @property {string} angles the exterior angles, separated by spaces
 * @property {string} sum their sum as the table writes it
 * @property {string} turns
 * @property {string} refusal why the file has no figure, or ''
 * @property {number} width the card's picture's size
 * @property {number} height
 */

/**
 * A card as the rules see it: its file's name, its place among the files
 * opened, and its result once drawn.
 * @typedef {object} SortedCard
 * @property {{ name: string }} file
 * @property {number} index
 * @property {CardResult | null} result
 */

/** @typedef {'name' | 'closed' | 'sum'} CardOrder */

/**
 * The counts of a class being read.
 * @typedef {object} ClassProgress
 * @property {number} total
 * @property {number} drawn
 * @property {number} refused
 * @property {string | null} fault why no list could be made (the browser's words), or null
 */

// Names compared as a Japanese reader sorts them, numbers by their value:
// what localeCompare with the same locale and options does, with the
// collator made once instead of at every comparison.
const kNameCollator = new Intl.Collator('ja', { numeric: true });

const ClassOrder = Object.freeze({
  /**
   * @param {SortedCard} a
   * @param {SortedCard} b
   * @returns {number} by name as a Japanese reader sorts them (numbers by value), then as opened
   */
  byName(a, b) {
    return kNameCollator.compare(a.file.name, b.file.name) || a.index - b.index;
  },

  /**
   * @param {SortedCard} a
   * @param {SortedCard} b
   * @returns {number} closed figures first, then the open ones, then those not read
   */
  byClosed(a, b) {
    return ClassOrder.rank(a) - ClassOrder.rank(b) || ClassOrder.byName(a, b);
  },

  /**
   * @param {SortedCard} a
   * @param {SortedCard} b
   * @returns {number} the smallest sum first; files not read after every figure
   */
  bySum(a, b) {
    const x = a.result && a.result.figure ? Number(a.result.sum) : Infinity;
    const y = b.result && b.result.figure ? Number(b.result.sum) : Infinity;
    return (x === y ? 0 : x < y ? -1 : 1) || ClassOrder.byName(a, b);
  },

  /**
   * @param {CardOrder} order
   * @returns {(a: SortedCard, b: SortedCard) => number}
   */
  sorter(order) {
    return { name: ClassOrder.byName, closed: ClassOrder.byClosed, sum: ClassOrder.bySum }[order];
  },

  /**
   * @param {SortedCard} card
   * @returns {number} 0 closed, 1 open, 2 not read, 3 not yet drawn
   */
  rank(card) {
    if (!card.result) return 3;
    if (!card.result.figure) return 2;
    return card.result.closed ? 0 : 1;
  },

  /**
   * @template {SortedCard} Card
   * @param {Card} card a card just drawn
   * @param {Card[]} shown the cards already in the grid
   * @param {CardOrder} order
   * @returns {Card | null} the card it goes before, or null for the end
   */
  placeBefore(card, shown, order) {
    // The first of the cards that sort after it: one pass, as a class's
    // cards are placed one by one and a sort for each would grow with the
    // square of the class.
    const sorter = ClassOrder.sorter(order);
    /** @type {Card | null} */
    let after = null;
    for (const c of shown) {
      if (c !== card && sorter(card, c) < 0 && (after === null || sorter(c, after) < 0)) after = c;
    }
    return after;
  },

  /**
   * @param {ClassProgress} progress
   * @returns {string} the progress line
   */
  progressText(progress) {
    const { total, drawn, refused, fault } = progress;
    // The browser's own words for the fault are English and for the
    // developer (the console has them); the teacher is told what to do.
    if (fault !== null) return '一覧を作る途中で止まりました。ページを読み込み直してください。';
    if (drawn < total) return `${drawn} / ${total} 枚を読み込みました`;
    const notRead = refused > 0 ? `（読めなかったもの ${refused} 枚）` : '';
    return `${total} 枚を読み込みました${notRead}`;
  },

  /**
   * @param {ClassProgress} progress
   * @returns {boolean} whether the table can be saved: every file done, no fault
   */
  tableReady(progress) {
    return progress.fault === null && progress.drawn >= progress.total;
  },

  /**
   * @param {number[]} tops the cards' tops in the grid, in order
   * @returns {number} the columns the grid shows: the cards before the second row
   */
  columnsOf(tops) {
    const columns = tops.findIndex((top) => top !== tops[0]);
    return columns <= 0 ? tops.length : columns;
  },

  /**
   * @param {number} at the card focused
   * @param {string} key an arrow's KeyboardEvent.key
   * @param {number} columns
   * @param {number} count the cards
   * @returns {number} the card the arrow moves to, held within the grid
   */
  moveTo(at, key, columns, count) {
    /** @type {Record<string, number>} */
    const steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
    return Math.min(count - 1, Math.max(0, at + steps[key]));
  },
});
