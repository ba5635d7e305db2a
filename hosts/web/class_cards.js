// The class view's cards: one button a picture, its name at once, and once
// the program has run the lesson on its keys, the last screen with its
// sides, closed or not and angle sum, or why the file has no figure.
'use strict';

/**
 * A card of the class view.
 * @typedef {object} ClassCard
 * @property {File} file
 * @property {number} index its place among the files opened, which the table keeps
 * @property {HTMLButtonElement} element
 * @property {HTMLElement} frame where its picture goes
 * @property {HTMLElement} details its lines of text
 * @property {CardResult | null} result
 * @property {Uint8Array<ArrayBuffer> | null} row its line of the class table
 * @property {ArrayBuffer | null} ink its picture's pixels for paper, until it is printed
 * @property {Uint8Array | null} bytes the file read whole already, until the program is given it
 */

/**
 * A card's picture as the worker sends it: a bitmap, or its pixels where
 * the worker has no bitmaps.
 * @typedef {object} CardPicture
 * @property {ImageBitmap} [bitmap]
 * @property {ArrayBuffer} [rgba]
 */

const ClassCards = Object.freeze({
  /**
   * @param {File} file
   * @param {number} index
   * @param {(card: ClassCard) => void} onOpen told when the card is chosen
   * @returns {ClassCard} a card that says it is being read
   */
  make(file, index, onOpen) {
    const element = document.createElement('button');
    element.className = 'card loading';
    element.dataset.index = String(index);
    // The picture's place; its canvas comes with the picture.
    const frame = ClassCards.span(element, 'frame', '');
    ClassCards.span(element, 'name', file.name).title = file.name;
    const details = ClassCards.span(element, 'details', '');
    ClassCards.span(details, 'line', '読み込み中…');
    element.setAttribute('aria-label', `${file.name}：読み込み中`);
    /** @type {ClassCard} */
    const card = { file, index, element, frame, details, result: null, row: null, ink: null, bytes: null };
    element.addEventListener('click', () => onOpen(card));
    return card;
  },

  /**
   * Fills a card with what the program made of its picture.
   * @param {ClassCard} card
   * @param {CardResult} result
   * @param {CardPicture} picture
   */
  fill(card, result, picture) {
    card.result = result;
    const { element, details } = card;
    details.textContent = '';
    element.classList.remove('loading');
    if (!result.figure) {
      element.classList.add('refused');
      element.setAttribute('aria-disabled', 'true');
      ClassCards.span(details, 'refusal', `読めません：${result.refusal}`).dataset.field = 'refusal';
      element.setAttribute('aria-label', `${result.name}：読めません。${result.refusal}`);
      return;
    }
    const closedText = result.closed ? '閉じた' : '閉じていない';
    element.classList.add(result.closed ? 'closed' : 'open');
    const sides = ClassCards.labelled(details, '辺の数', String(result.sides), 'sides');
    ClassCards.span(sides, 'closed', closedText).dataset.field = 'closed';
    ClassCards.labelled(details, '外角の和', result.sum, 'sum');
    element.title = result.angles ? `外角：${result.angles}` : '外角：なし';
    element.setAttribute('aria-label', `${result.name}：辺の数 ${result.sides}、${closedText}、外角の和 ${result.sum}`);
    card.frame.appendChild(ClassCards.canvas(result, picture));
  },

  /**
   * Shows the cards drawn of the chart's bar chosen, or all of them.
   * @param {ClassCard[]} cards
   * @param {string | null} key the bar (ClassChart), or null
   */
  showOnly(cards, key) {
    for (const card of cards) if (card.result) card.element.hidden = !ClassChart.shows(card.result, key);
  },

  /**
   * @param {CardResult} result
   * @param {CardPicture} picture
   * @returns {HTMLCanvasElement} the picture, at the size the worker shrank
   *     the screen to; the browser fits it to the card
   */
  canvas(result, picture) {
    const canvas = document.createElement('canvas');
    canvas.className = 'shown';
    canvas.width = result.width;
    canvas.height = result.height;
    if (picture.bitmap) {
      const context = /** @type {ImageBitmapRenderingContext} */ (canvas.getContext('bitmaprenderer'));
      context.transferFromImageBitmap(picture.bitmap);
    } else {
      const pixels = new Uint8ClampedArray(/** @type {ArrayBuffer} */ (picture.rgba));
      const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
      context.putImageData(new ImageData(pixels, result.width, result.height), 0, 0);
    }
    return canvas;
  },

  /**
   * @param {HTMLElement} parent
   * @param {string} className
   * @param {string} text
   * @returns {HTMLElement} a span of text added to parent
   */
  span(parent, className, text) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    parent.appendChild(span);
    return span;
  },

  /**
   * A line of a card: a label and its value, the value where tests and
   * eyes find it.
   * @param {HTMLElement} parent
   * @param {string} label
   * @param {string} value
   * @param {string} name
   * @returns {HTMLElement}
   */
  labelled(parent, label, value, name) {
    const line = ClassCards.span(parent, 'line', '');
    const left = ClassCards.span(line, 'label', `${label} `);
    ClassCards.span(left, name, value).dataset.field = name;
    return line;
  },
});
