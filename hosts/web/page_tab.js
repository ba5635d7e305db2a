// Keyboard only: Tab goes from the lesson through every button shown and
// back to the lesson, and within the question in front of the lesson between
// its two answers; the lesson itself never sees it.
'use strict';

class PageTabRing {
  /**
   * @param {{ canvas: HTMLCanvasElement, field: HTMLInputElement, ask: HTMLDialogElement,
   *   recover: HTMLDialogElement, panel: HTMLElement }} elements
   * @param {PageTyping} typing
   */
  constructor(elements, typing) {
    /** @private */
    this.elements = elements;
    /** @private */
    this.typing = typing;
  }

  /**
   * Moves the focus along the ring of the lesson and the buttons.
   * @param {boolean} back with Shift: the other way
   */
  tab(back) {
    const { canvas, field } = this.elements;
    const stops = this.stops();
    const from = /** @type {HTMLElement} */ (document.activeElement);
    const at = from === field ? 0 : stops.indexOf(from);
    const next = PageTabRing.stopAfter(at, stops.length, back);
    if (next >= 0) {
      stops[next].focus();
      return;
    }
    this.typing.focusLesson();
    // The ring shows that Tab came back to the lesson; the canvas is
    // focused all the time otherwise, and the ring would never go. At the
    // angle prompt the lesson's keys go to the text field, which the input
    // method needs and no one sees: the ring is the screen's all the same.
    const focused = document.activeElement;
    if (focused === canvas || focused === field) canvas.classList.add('tabbed');
  }

  /**
   * Moves the focus between the answers of the question.
   * @param {boolean} back
   */
  answer(back) {
    const { ask, recover } = this.elements;
    const answers = [...(recover.open ? recover : ask).querySelectorAll('button')];
    const at = answers.indexOf(/** @type {HTMLButtonElement} */ (document.activeElement));
    answers[PageTabRing.answerAfter(at, answers.length, back)].focus();
  }

  /**
   * @private
   * @returns {HTMLElement[]} the ring: the lesson (its canvas), then the panel's buttons shown
   */
  stops() {
    const buttons = [...this.elements.panel.querySelectorAll('button')];
    return [this.elements.canvas, ...buttons.filter((el) => el.getClientRects().length > 0)];
  }

  /**
   * The stop Tab goes to from stop at (-1: from none), of count stops, the
   * first of which is the lesson: the next or the one before, and past
   * either end the lesson again, except that Shift+Tab from the lesson goes
   * to the last button. (From the text field the lesson's next stop is the
   * first button, as from the canvas.)
   * @param {number} at
   * @param {number} count
   * @param {boolean} back
   * @returns {number} the stop, or -1 for the lesson
   */
  static stopAfter(at, count, back) {
    const next = at < 0 ? 0 : at + (back ? -1 : 1);
    if (next < 0 && at === 0) return count - 1;
    return next <= 0 || next >= count ? -1 : next;
  }

  /**
   * @param {number} at the answer focused, or -1
   * @param {number} count
   * @param {boolean} back
   * @returns {number} the answer Tab goes to: round the answers, either way
   */
  static answerAfter(at, count, back) {
    return (at + (back ? count - 1 : 1)) % count;
  }
}
