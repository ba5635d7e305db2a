// The translation of a key pressed in the browser into what the page does
// with it: a key or text for the lesson, a command of the page's own, or
// nothing. Pure: the event's fields and where the key lands go in, the action
// comes out (hosts/window/keyboard.cpp is the window's counterpart).
'use strict';

/**
 * The fields of a keydown event that decide what it does.
 * @typedef {object} KeyPress
 * @property {string} key
 * @property {string} code
 * @property {boolean} ctrlKey
 * @property {boolean} altKey
 * @property {boolean} metaKey
 * @property {boolean} shiftKey
 * @property {boolean} repeat
 * @property {boolean} isComposing
 * @property {number} keyCode
 */

/**
 * Where a key press lands.
 * @typedef {object} KeyContext
 * @property {boolean} asking the question in front of the lesson is open
 * @property {boolean} onButton the focus is on a button (reached with Tab)
 * @property {boolean} textInput the angle prompt is open
 * @property {boolean} fieldFocused the text field has the focus
 * @property {boolean} composing the input method is composing in the field
 * @property {boolean} playing an opened picture's keys are being typed, under the teacher's control
 */

/**
 * What the page does itself: move between the question's answers or along
 * the Tab ring, let a focused button take its key (the notice then goes),
 * switch full screen, save the picture, give the text field the focus
 * back, or steer an opened picture's playback (page_playback.js).
 * @typedef {'answerNext' | 'answerBack' | 'tabNext' | 'tabBack' | 'buttonKey' | 'fullScreen' | 'picture'
 *   | 'focusField' | PlaybackCommand} PageCommand
 */

/**
 * The teacher's control of a playback: pause or go on, one side more,
 * faster, every key left at once, or stop and leave the lesson to the keys.
 * @typedef {'playPause' | 'playStep' | 'playFaster' | 'playToEnd' | 'playStop'} PlaybackCommand
 */

/**
 * What a key press does: at most a key or a text for the lesson and a
 * command of the page's, and whether the browser's own use of the key is
 * prevented.
 * @typedef {object} KeyAction
 * @property {boolean} prevent
 * @property {number} [key] a key of the lesson, by its one-byte code
 * @property {string} [text] characters typed at the angle prompt
 * @property {PageCommand} [command]
 */

/** @type {KeyAction} */
const kNoKeyAction = Object.freeze({ prevent: false });

const PageKeys = Object.freeze({
  /** The keys the lesson takes by name, by KeyboardEvent.key. */
  controlKeys: new Map([
    ['ArrowUp', GaikakuConstants.keys.up],
    ['ArrowDown', GaikakuConstants.keys.down],
    ['ArrowLeft', GaikakuConstants.keys.left],
    ['ArrowRight', GaikakuConstants.keys.right],
    ['Enter', GaikakuConstants.keys.enter],
    ['Backspace', GaikakuConstants.keys.bs],
    ['Escape', GaikakuConstants.keys.esc],
    ['Tab', GaikakuConstants.keys.tab],
  ]),
  /** The keypad's characters, by KeyboardEvent.code, whatever Num Lock says. */
  keypad: new Map([
    ['Numpad0', '0'],
    ['Numpad1', '1'],
    ['Numpad2', '2'],
    ['Numpad3', '3'],
    ['Numpad4', '4'],
    ['Numpad5', '5'],
    ['Numpad6', '6'],
    ['Numpad7', '7'],
    ['Numpad8', '8'],
    ['Numpad9', '9'],
    ['NumpadDecimal', '.'],
    ['NumpadAdd', '+'],
    ['NumpadSubtract', '-'],
    ['NumpadMultiply', '*'],
    ['NumpadDivide', '/'],
  ]),
  /**
   * The teacher's keys while a picture plays, by KeyboardEvent.key: those of
   * the window's --play where the browser lets a page have them. F5 is the
   * browser's reload, so + alone goes faster; in full screen the browser
   * takes Esc to leave it, and 止める stops.
   * @type {Map<string, PlaybackCommand>}
   */
  playbackKeys: new Map([
    [' ', 'playPause'],
    ['ArrowRight', 'playStep'],
    ['n', 'playStep'],
    ['N', 'playStep'],
    ['+', 'playFaster'],
    ['End', 'playToEnd'],
    ['Escape', 'playStop'],
  ]),
  /** The keyCode of a key that an input method takes (in browsers that do not say isComposing). */
  composingKeyCode: 229,

  /**
   * @param {KeyPress} press
   * @param {KeyContext} context
   * @returns {KeyAction}
   */
  translate(press, context) {
    // WebKitGTK names Shift+Tab by its key of that name, ISO_Left_Tab,
    // which it cannot name: the key is Tab all the same.
    const key = press.key === 'Unidentified' && press.code === 'Tab' ? 'Tab' : press.key;
    // The question in front of the lesson takes its own keys; Tab goes
    // between its two answers and never out of it.
    if (context.asking) {
      return key === 'Tab' ? { prevent: true, command: press.shiftKey ? 'answerBack' : 'answerNext' } : kNoKeyAction;
    }
    // Tab goes along the page's buttons; the lesson never sees it.
    if (key === 'Tab') return { prevent: true, command: press.shiftKey ? 'tabBack' : 'tabNext' };
    // A button reached with Tab acts on Enter and Space as a button.
    if (context.onButton && (key === 'Enter' || key === ' ') && !press.altKey) {
      return { prevent: false, command: 'buttonKey' };
    }
    if (key === 'F11' || (key === 'Enter' && press.altKey)) return PageKeys.once(press, 'fullScreen');
    // The browser's own "save page" would save this page, not the picture.
    if ((press.ctrlKey || press.metaKey) && (key === 's' || key === 'S')) return PageKeys.once(press, 'picture');
    // While a picture plays its keys never mix with the keyboard's: the
    // teacher's keys steer it, and the lesson takes no other.
    const playback = context.playing && !press.ctrlKey && !press.altKey && !press.metaKey;
    const command = playback ? PageKeys.playbackKeys.get(key) : undefined;
    if (command !== undefined) return PageKeys.once(press, command);
    // A key the input method is composing with is the input method's.
    if (press.isComposing || press.keyCode === PageKeys.composingKeyCode || context.composing) return kNoKeyAction;
    return PageKeys.lessonKey(press, context);
  },

  /**
   * A command that a key held down does once.
   * @param {KeyPress} press
   * @param {PageCommand} command
   * @returns {KeyAction}
   */
  once(press, command) {
    return press.repeat ? { prevent: true } : { prevent: true, command };
  },

  /**
   * What a key without the page's own meaning gives the lesson.
   * @param {KeyPress} press
   * @param {KeyContext} context
   * @returns {KeyAction}
   */
  lessonKey(press, context) {
    const modified = press.ctrlKey || press.altKey || press.metaKey;
    // The keypad is its digits whatever Num Lock says, as in the window;
    // within a line input its characters come as text, and with Num Lock
    // off it types nothing there.
    const pad = PageKeys.keypad.get(press.code);
    if (pad !== undefined && !modified) {
      if (context.textInput && context.fieldFocused) return kNoKeyAction; // arrives through the field
      if (!context.textInput) return { prevent: true, key: pad.charCodeAt(0) };
      return press.key === pad ? { prevent: true, text: pad } : { prevent: true };
    }
    const control = PageKeys.controlKeys.get(press.key);
    if (control !== undefined && !modified) return { prevent: true, key: control };
    if (modified) return kNoKeyAction;
    if (context.textInput) {
      if (context.fieldFocused) return kNoKeyAction; // arrives through the field
      // The field lost the focus (a click elsewhere): the key is typed all
      // the same, and the field takes the focus back.
      // A key of no character on a button reached with Tab (Shift, on its
      // way to Shift+Tab) leaves the focus where it is.
      if ([...press.key].length !== 1) {
        return context.onButton ? kNoKeyAction : { prevent: false, command: 'focusField' };
      }
      return { prevent: true, text: press.key, command: 'focusField' };
    }
    const code = press.key.length === 1 ? press.key.charCodeAt(0) : 0;
    return code >= 0x20 && code <= 0x7e ? { prevent: true, key: code } : kNoKeyAction;
  },

  /**
   * The key an on-screen key gives: a key word of the lesson (up, enter, bs)
   * or the one character it names.
   * @param {string} name the key's data-key
   * @returns {number}
   */
  ofButton(name) {
    const word = /** @type {Record<string, number>} */ (GaikakuConstants.keys)[name];
    return word !== undefined ? word : name.charCodeAt(0);
  },
});
