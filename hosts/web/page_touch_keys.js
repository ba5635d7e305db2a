// The on-screen keys, for touch: a key is pressed when the finger comes
// down, and ↑, ↓ and ⌫ held down repeat as a key held on a keyboard does.
'use strict';

/**
 * A key held down: its button, its code, the pointer holding it, and the
 * timer of its next repeat.
 * @typedef {object} KeyHold
 * @property {HTMLElement} button
 * @property {number} code
 * @property {number} pointerId
 * @property {ReturnType<typeof setTimeout>} timer
 */

class PageTouchKeys {
  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {PageQueue} queue
   * @param {PageTyping} typing
   * @param {() => void} unlockSound
   */
  constructor(state, stats, queue, typing, unlockSound) {
    /** @private */
    this.state = state;
    /** @private */
    this.stats = stats;
    /** @private */
    this.queue = queue;
    /** @private */
    this.typing = typing;
    /** @private */
    this.unlockSound = unlockSound;
    /** @private @type {KeyHold | null} */
    this.hold = null;
    /** Ends the hold; a pointer event ends only the hold of its own pointer. */
    this.endHold = this.endHold.bind(this);
  }

  /** @returns {string[]} the keys that repeat while held */
  static get repeating() {
    return ['up', 'down', 'bs'];
  }

  /** @returns {number} the first delay of a key held */
  static get holdDelayMs() {
    return 400;
  }

  /** @returns {number} the time between a held key's repeats */
  static get repeatMs() {
    return 40;
  }

  /**
   * Listens to the keys.
   * @param {Iterable<HTMLElement>} buttons the on-screen keys, each with its data-key
   */
  attach(buttons) {
    for (const button of buttons) {
      button.addEventListener('pointerdown', (e) => this.press(button, e));
      for (const type of ['pointerup', 'pointercancel', 'pointerleave', 'lostpointercapture']) {
        button.addEventListener(type, this.endHold);
      }
      button.addEventListener('pointermove', (e) => this.onHoldMove(e));
      // A long press is a hold, not the browser's menu (which would cancel it).
      button.addEventListener('contextmenu', (e) => e.preventDefault());
      // A touch or a click was taken at pointerdown; a click without a
      // pointer (detail 0) is Enter or Space on the focused button.
      button.addEventListener('click', (e) => {
        e.preventDefault();
        if (e.detail === 0) this.press(button, e);
      });
    }
  }

  /**
   * @param {Event} [e] the pointer event that ends it, or none
   */
  endHold(e) {
    const { hold } = this;
    const pointerId = e && /** @type {PointerEvent} */ (e).pointerId;
    if (!hold || (pointerId !== undefined && pointerId !== hold.pointerId)) return;
    clearTimeout(hold.timer);
    hold.button.classList.remove('held');
    this.hold = null;
    this.stats.holding = false;
  }

  /**
   * @private
   * @param {HTMLElement} button
   * @param {MouseEvent} e a pointerdown, or a click from the keyboard
   */
  press(button, e) {
    e.preventDefault(); // no focus, no double-tap zoom, no text selection
    this.unlockSound();
    const name = String(button.dataset.key);
    const code = PageKeys.ofButton(name);
    this.queue.pushKey(code);
    const down = e.type === 'pointerdown';
    if (down && e.button === 0 && PageTouchKeys.repeating.includes(name)) {
      this.startHold(button, code, /** @type {PointerEvent} */ (e).pointerId);
    }
    if (this.state.textInput && down) this.typing.focusField();
  }

  /**
   * Holding a key repeats it: after a first delay, at a steady rate, each
   * repeat a key of the run, until the finger lifts or leaves the key. A
   * repeat waits until the program has taken everything before it, so that
   * a slow figure never leaves presses queued after the release.
   * @private
   * @param {HTMLElement} button
   * @param {number} code
   * @param {number} pointerId
   */
  startHold(button, code, pointerId) {
    this.endHold();
    this.hold = { button, code, pointerId, timer: setTimeout(() => this.repeatHold(), PageTouchKeys.holdDelayMs) };
    button.classList.add('held');
    this.stats.holding = true;
  }

  /** @private */
  repeatHold() {
    const { hold } = this;
    if (!hold) return;
    // A key hidden under the finger (the program ended) sends no pointer
    // events any more: its hold ends here.
    if (this.state.finished || hold.button.getClientRects().length === 0) {
      this.endHold();
      return;
    }
    if (this.queue.isEmpty()) this.queue.pushKey(hold.code);
    hold.timer = setTimeout(() => this.repeatHold(), PageTouchKeys.repeatMs);
  }

  /**
   * A touch keeps its key while it moves, so leaving the key is seen here.
   * @private
   * @param {PointerEvent} e
   */
  onHoldMove(e) {
    const { hold } = this;
    if (!hold || e.pointerId !== hold.pointerId) return;
    const box = hold.button.getBoundingClientRect();
    const inside = e.clientX >= box.left && e.clientX < box.right && e.clientY >= box.top && e.clientY < box.bottom;
    if (!inside) this.endHold(e);
  }
}
