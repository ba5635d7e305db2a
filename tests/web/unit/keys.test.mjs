// The page's key translation (page_keys.js): a key pressed in the browser,
// where it lands, and what the page does with it. The window's counterpart is
// tests/window_keys_test.cpp.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts, pageConstants } from './page_scripts.mjs';

const { PageKeys } = loadScripts('page_keys.js');
const keys = pageConstants().keys;

// A keydown's fields: nothing held, no repeat, not composing.
const press = (key, more = {}) => ({
  key,
  code: '',
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  shiftKey: false,
  repeat: false,
  isComposing: false,
  keyCode: 0,
  ...more,
});
const lesson = {
  asking: false,
  onButton: false,
  textInput: false,
  fieldFocused: false,
  composing: false,
  playing: false,
};
const prompt = { ...lesson, textInput: true, fieldFocused: true };
const promptUnfocused = { ...lesson, textInput: true };
const pad = (code, key) => press(key, { code });
const playing = { ...lesson, playing: true };
const playingAtPrompt = { ...prompt, playing: true };

const nothing = { prevent: false };
const key = (code) => ({ prevent: true, key: code });
const text = (typed) => ({ prevent: true, text: typed });
const command = (name, prevent = true) => ({ prevent, command: name });
const char = (c) => key(c.charCodeAt(0));

/** @type {Array<[string, ...any[]]>} */
const cases = [
  // The lesson's own keys, by name.
  ['up', press('ArrowUp'), lesson, key(keys.up)],
  ['down at the prompt', press('ArrowDown'), prompt, key(keys.down)],
  ['left', press('ArrowLeft'), lesson, key(keys.left)],
  ['right', press('ArrowRight'), lesson, key(keys.right)],
  ['enter at the prompt', press('Enter'), prompt, key(keys.enter)],
  ['backspace at the prompt', press('Backspace'), prompt, key(keys.bs)],
  ['escape', press('Escape'), lesson, key(keys.esc)],
  ['ctrl+up is no key', press('ArrowUp', { ctrlKey: true }), lesson, nothing],
  ['shift+left is still left', press('ArrowLeft', { shiftKey: true }), lesson, key(keys.left)],
  ['a function key', press('F1'), lesson, nothing],
  ['shift alone', press('Shift', { shiftKey: true }), lesson, nothing],
  // Characters outside the prompt are one-byte keys.
  ['a digit', press('7'), lesson, char('7')],
  ['space', press(' '), lesson, char(' ')],
  ['a letter', press('y'), lesson, char('y')],
  ['a tilde', press('~'), lesson, char('~')],
  ['a full-width digit is no key outside the prompt', press('７'), lesson, nothing],
  ['alt+a digit', press('1', { altKey: true }), lesson, nothing],
  ['meta+a letter', press('c', { metaKey: true }), lesson, nothing],
  // At the prompt, characters arrive through the text field.
  ['a digit into the focused field', press('4'), prompt, nothing],
  [
    'a digit with the field unfocused',
    press('4'),
    promptUnfocused,
    { prevent: true, text: '4', command: 'focusField' },
  ],
  [
    'a full-width digit with the field unfocused',
    press('５'),
    promptUnfocused,
    { prevent: true, text: '５', command: 'focusField' },
  ],
  ['a named key with the field unfocused', press('F2'), promptUnfocused, { prevent: false, command: 'focusField' }],
  [
    'shift+tab as WebKitGTK names it',
    press('Unidentified', { code: 'Tab', shiftKey: true }),
    promptUnfocused,
    command('tabBack'),
  ],
  ['shift on a button at the prompt', press('Shift'), { ...promptUnfocused, onButton: true }, { prevent: false }],
  // The keypad is digits whatever Num Lock says; at the prompt only what it types.
  ['keypad 5, Num Lock on', pad('Numpad5', '5'), lesson, char('5')],
  ['keypad 5, Num Lock off', pad('Numpad5', 'Clear'), lesson, char('5')],
  ['keypad 8, Num Lock off, is 8, not up', pad('Numpad8', 'ArrowUp'), lesson, char('8')],
  ['keypad minus', pad('NumpadSubtract', '-'), lesson, char('-')],
  ['keypad decimal', pad('NumpadDecimal', '.'), lesson, char('.')],
  ['keypad 3 into the focused field', pad('Numpad3', '3'), prompt, nothing],
  ['keypad 3, the field unfocused', pad('Numpad3', '3'), promptUnfocused, text('3')],
  ['keypad 3, Num Lock off, the field unfocused', pad('Numpad3', 'PageDown'), promptUnfocused, { prevent: true }],
  ['ctrl+keypad 3', press('3', { code: 'Numpad3', ctrlKey: true }), lesson, nothing],
  ['keypad enter is enter', pad('NumpadEnter', 'Enter'), lesson, key(keys.enter)],
  // The page's own keys.
  ['F11', press('F11'), lesson, command('fullScreen')],
  ['F11 held', press('F11', { repeat: true }), lesson, { prevent: true }],
  ['alt+enter', press('Enter', { altKey: true }), prompt, command('fullScreen')],
  ['ctrl+s', press('s', { ctrlKey: true }), lesson, command('picture')],
  ['ctrl+shift+S', press('S', { ctrlKey: true, shiftKey: true }), prompt, command('picture')],
  ['cmd+s', press('s', { metaKey: true }), lesson, command('picture')],
  ['ctrl+s held', press('s', { ctrlKey: true, repeat: true }), lesson, { prevent: true }],
  ['tab', press('Tab'), lesson, command('tabNext')],
  ['shift+tab at the prompt', press('Tab', { shiftKey: true }), prompt, command('tabBack')],
  ['enter on a button', press('Enter'), { ...lesson, onButton: true }, command('buttonKey', false)],
  ['space on a button', press(' '), { ...lesson, onButton: true }, command('buttonKey', false)],
  ['alt+enter on a button', press('Enter', { altKey: true }), { ...lesson, onButton: true }, command('fullScreen')],
  ['an arrow on a button', press('ArrowUp'), { ...lesson, onButton: true }, key(keys.up)],
  // The question in front of the lesson takes its keys.
  ['tab in the question', press('Tab'), { ...lesson, asking: true }, command('answerNext')],
  ['shift+tab in the question', press('Tab', { shiftKey: true }), { ...lesson, asking: true }, command('answerBack')],
  ['enter in the question', press('Enter'), { ...lesson, asking: true }, nothing],
  ['an arrow in the question', press('ArrowUp'), { ...lesson, asking: true }, nothing],
  // A key the input method is composing with is the input method's.
  ['enter while composing', press('Enter', { isComposing: true }), prompt, nothing],
  ['a key of keyCode 229', press('Process', { keyCode: 229 }), prompt, nothing],
  ['backspace while the field composes', press('Backspace'), { ...prompt, composing: true }, nothing],
  [
    'ctrl+s while composing is still the picture',
    press('s', { ctrlKey: true, isComposing: true }),
    prompt,
    command('picture'),
  ],
  // While a picture plays the teacher's keys steer it, at a prompt too;
  // the page's own keys still work.
  ['space pauses', press(' '), playing, command('playPause')],
  ['space at a prompt pauses', press(' '), playingAtPrompt, command('playPause')],
  ['space held pauses once', press(' ', { repeat: true }), playing, { prevent: true }],
  ['the right arrow steps', press('ArrowRight'), playing, command('playStep')],
  ['N steps', press('n'), playingAtPrompt, command('playStep')],
  ['shift+N steps', press('N', { shiftKey: true }), playing, command('playStep')],
  ['+ goes faster', press('+', { shiftKey: true }), playing, command('playFaster')],
  ['keypad + goes faster', pad('NumpadAdd', '+'), playing, command('playFaster')],
  ['End jumps to the end', press('End'), playing, command('playToEnd')],
  ['escape stops', press('Escape'), playing, command('playStop')],
  ['F5 stays the browser reload', press('F5'), playing, nothing],
  ['ctrl+n stays the browser new window', press('n', { ctrlKey: true }), playing, nothing],
  ['ctrl+s while playing is the picture', press('s', { ctrlKey: true }), playing, command('picture')],
  ['tab while playing goes to the controls', press('Tab'), playing, command('tabNext')],
  ['space on a control is the control', press(' '), { ...playing, onButton: true }, command('buttonKey', false)],
  ['F11 while playing', press('F11'), playing, command('fullScreen')],
  ['the questions keys while playing', press(' '), { ...playing, asking: true }, nothing],
];

describe('a key pressed in the browser', () => {
  for (const [what, event, context, expected] of cases) {
    test(what, () => {
      assert.deepEqual({ ...PageKeys.translate(event, context) }, expected);
    });
  }
});

describe('an on-screen key', () => {
  const buttons = [
    ['up', keys.up],
    ['down', keys.down],
    ['enter', keys.enter],
    ['bs', keys.bs],
    ['7', 0x37],
    ['-', 0x2d],
    ['.', 0x2e],
  ];
  for (const [name, code] of buttons) {
    test(`${name} gives ${code}`, () => assert.equal(PageKeys.ofButton(name), code));
  }
});
