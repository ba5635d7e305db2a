// The line above the keys, there only while it has something to say: what
// the page's state says (an opened picture playing, the end of the program)
// stays, a notice about what was just done goes at the next thing the
// student does. Each change of the line lays the page out again, as the
// panel changes with it.
'use strict';

class PageMessages {
  /**
   * @param {{ message: HTMLElement, status: HTMLElement }} elements
   * @param {() => void} layout lays the page out again
   */
  constructor(elements, layout) {
    /** @private */
    this.elements = elements;
    /** @private */
    this.layout = layout;
    /** @private Whether the line shows a notice. */
    this.notice = false;
    /** @private What the page's state says, shown when no notice is. */
    this.stateMessage = '';
  }

  /** @returns {boolean} whether the line says anything */
  isShown() {
    return this.elements.message.textContent !== '';
  }

  /**
   * Shows a text on the line ('' hides it); the caller lays the page out.
   * @param {string} text
   */
  show(text) {
    this.elements.message.textContent = text;
    this.elements.status.hidden = text === '';
    this.notice = false;
  }

  /**
   * Shows a notice about what was just done.
   * @param {string} text
   */
  showNotice(text) {
    this.show(text);
    this.notice = true;
    this.layout();
  }

  /** Takes the notice away, for what the page's state says. */
  clearNotice() {
    if (!this.notice) return;
    this.show(this.stateMessage);
    this.layout();
  }

  /**
   * Shows what the page's state says ('' for nothing); the caller lays the page out.
   * @param {string} text
   */
  showState(text) {
    this.stateMessage = text;
    this.show(text);
  }
}
