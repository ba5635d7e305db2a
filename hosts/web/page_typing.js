// Typing at the angle prompt: the invisible text field where an input method
// composes, placed on the prompt's row after what the row shows so that its
// candidates appear there; what it commits goes to the lesson as text. It
// has the focus only while the prompt is open, the canvas otherwise.
'use strict';

class PageTyping {
  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {{ field: HTMLInputElement, canvas: HTMLCanvasElement, ask: HTMLDialogElement }} elements
   * @param {(text: string) => void} pushText queues text for the lesson
   */
  constructor(state, stats, elements, pushText) {
    /** @private */
    this.state = state;
    /** @private */
    this.stats = stats;
    /** @private */
    this.field = elements.field;
    /** @private */
    this.canvas = elements.canvas;
    /** @private The question in front of the lesson. */
    this.ask = elements.ask;
    /** @private */
    this.pushText = pushText;
    /** @private @type {ScreenBox} */
    this.box = { left: 0, top: 0, width: GaikakuConstants.screenWidth, height: GaikakuConstants.screenHeight, unit: 1 };
    /** @private @type {number} The text field's column. */
    this.column = PageFit.fieldColumn;
  }

  /**
   * Opens or closes the angle prompt's typing.
   * @param {boolean} on
   */
  setTextInput(on) {
    const { field } = this;
    this.state.textInput = on;
    this.stats.textInput = on;
    this.state.composing = false;
    field.classList.remove('composing');
    field.value = '';
    if (on) {
      this.focusField();
    } else {
      // Outside the angle prompt no text field has the focus, so that an
      // input method left on cannot take the arrow keys or the digits.
      field.blur();
      this.canvas.focus({ preventScroll: true });
    }
  }

  /** Gives the text field the focus, unless the class view covers the lesson. */
  focusField() {
    if (this.state.covered) return;
    if (document.activeElement !== this.field) this.field.focus({ preventScroll: true });
  }

  /** Gives the keys back to the lesson: the field at the prompt, the canvas otherwise. */
  focusLesson() {
    if (this.state.textInput) this.focusField();
    else this.canvas.focus({ preventScroll: true });
  }

  /**
   * While the class view covers the lesson, nothing typed reaches the
   * lesson and the text field lets the focus go; the run waits as it was.
   * @param {boolean} on
   */
  cover(on) {
    this.state.covered = on;
    if (on) {
      this.field.blur();
    } else if (this.state.textInput) {
      this.focusField();
    } else {
      this.canvas.focus({ preventScroll: true });
    }
  }

  /**
   * Notes the prompt's row as the program shows it: the field goes after its text.
   * @param {string} row
   */
  notePromptRow(row) {
    this.column = PageFit.fieldColumnAfter(row);
    this.placeField();
  }

  /**
   * Notes where the screen went, and puts the field there.
   * @param {ScreenBox} box
   */
  screenPlaced(box) {
    this.box = box;
    this.placeField();
  }

  /** Listens to the field: what the input method composes, and what it commits. */
  attach() {
    const { field, state } = this;
    field.addEventListener('compositionstart', () => {
      state.composing = true;
      field.classList.add('composing');
    });
    field.addEventListener('compositionend', () => {
      state.composing = false;
      field.classList.remove('composing');
      this.take();
    });
    field.addEventListener('input', (e) => {
      if (!(/** @type {InputEvent} */ (e).isComposing) && !state.composing) this.take();
    });
    field.addEventListener('blur', (e) => this.onBlur(/** @type {FocusEvent} */ (e)));
  }

  /**
   * Back to the field at once while the prompt is open; a button press must
   * not end a composition halfway. A button reached with Tab, or the
   * question in front of the lesson, keeps the focus.
   * @private
   * @param {FocusEvent} e
   */
  onBlur(e) {
    if (e.relatedTarget instanceof HTMLButtonElement || this.ask.open) return;
    if (!this.state.textInput) return;
    setTimeout(() => {
      if (this.state.textInput && !this.ask.open && !(document.activeElement instanceof HTMLButtonElement)) {
        this.focusField();
      }
    }, 0);
  }

  /**
   * What the input method (or plain typing) committed into the field.
   * @private
   */
  take() {
    const text = this.field.value;
    this.field.value = '';
    if (this.state.textInput && text) this.pushText(text);
  }

  /** @private */
  placeField() {
    const place = PageFit.fieldBox(this.box, this.column);
    const { style } = this.field;
    style.left = `${place.left}px`;
    style.top = `${place.top}px`;
    style.width = `${place.width}px`;
    style.height = `${place.height}px`;
    style.fontSize = `${place.height}px`;
  }
}
