// Where Tab goes (page_tab.js): along the ring of the lesson and the
// buttons shown, and between the question's two answers.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { PageTabRing } = loadScripts('page_typing.js', 'page_tab.js');
const kLesson = -1;

describe('Tab along the ring of the lesson and four buttons', () => {
  // From stop at (0 the lesson, -1 nowhere), forward or back.
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    ['from the lesson to the first button', 0, false, 1],
    ['to the next button', 2, false, 3],
    ['from the last button back to the lesson', 4, false, kLesson],
    ['from nowhere to the lesson', -1, false, kLesson],
    ['back from the lesson to the last button', 0, true, 4],
    ['back to the button before', 3, true, 2],
    ['back from the first button to the lesson', 1, true, kLesson],
    ['back from nowhere to the lesson', -1, true, kLesson],
  ];
  for (const [what, at, back, to] of cases) {
    test(what, () => assert.equal(PageTabRing.stopAfter(at, 5, back), to));
  }
  test('with no button shown, Shift+Tab stays on the lesson itself', () => {
    assert.equal(PageTabRing.stopAfter(0, 1, true), 0);
  });
  test('with no button shown, Tab comes back to the lesson', () => {
    assert.equal(PageTabRing.stopAfter(0, 1, false), kLesson);
  });
});

describe('Tab between the two answers of the question', () => {
  const cases = [
    [0, false, 1],
    [1, false, 0],
    [0, true, 1],
    [1, true, 0],
    [-1, false, 0],
    [-1, true, 0],
  ];
  for (const [at, back, to] of cases) {
    test(`from ${at}${back ? ', back' : ''}: ${to}`, () => assert.equal(PageTabRing.answerAfter(at, 2, back), to));
  }
});
