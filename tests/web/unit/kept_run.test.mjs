// The run kept over a reload (page_kept_run.js): the keys kept in the tab's
// storage and read back for the program, with no storage at all, and whether
// a figure is under way.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { PageKeptRun, PageState } = loadScripts('page_state.js', 'page_kept_run.js');

// A tab's storage, as much of it as the page uses.
function memoryStorage() {
  const items = new Map();
  return {
    items,
    getItem: (name) => (items.has(name) ? items.get(name) : null),
    setItem: (name, value) => items.set(name, String(value)),
    removeItem: (name) => items.delete(name),
  };
}
// Storage that refuses every use, as a private window of some browsers does.
const refusing = () => {
  throw new Error('SecurityError');
};

const newKept = (storage) => {
  const state = new PageState({ dataset: {} }, false);
  return { kept: new PageKeptRun(state, storage), state };
};

// What the program reads back: the size, then the bytes copied into its memory.
function readBack(kept) {
  const size = kept.keptSize();
  const heap = new Uint8Array(size + 4).fill(0xee);
  kept.copyKept(heap, 2);
  return { size, text: new TextDecoder().decode(heap.subarray(2, 2 + size)), around: [heap[1], heap[2 + size]] };
}

describe('the run kept over a reload', () => {
  test('is kept under its name and read back whole, in UTF-8', () => {
    const storage = memoryStorage();
    const { kept } = newKept(() => storage);
    kept.keep('space "１２０" enter up*50');
    assert.equal(storage.items.get('gaikaku-keys'), 'space "１２０" enter up*50');
    // Three full-width digits of three bytes each.
    assert.deepEqual(readBack(kept), { size: 29, text: 'space "１２０" enter up*50', around: [0xee, 0xee] });
  });

  test('nothing kept is nothing read', () => {
    const storage = memoryStorage();
    const { kept } = newKept(() => storage);
    kept.keep('up');
    kept.keep('');
    assert.equal(storage.items.has('gaikaku-keys'), false);
    assert.equal(readBack(kept).size, 0);
  });

  test('a reload reads what the page before it kept', () => {
    const storage = memoryStorage();
    newKept(() => storage).kept.keep('"45" enter');
    assert.equal(readBack(newKept(() => storage).kept).text, '"45" enter');
  });

  test('without storage nothing is kept, and nothing fails', () => {
    const { kept } = newKept(refusing);
    kept.keep('up');
    assert.equal(readBack(kept).size, 0);
  });
});

describe('a figure under way', () => {
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    ['no keys kept', '', false, false],
    ['keys kept', 'up', false, true],
    ['keys kept, the program ended', 'up', true, false],
  ];
  for (const [what, script, finished, underWay] of cases) {
    test(what, () => {
      const { kept, state } = newKept(memoryStorage);
      kept.keep(script);
      state.finished = finished;
      assert.equal(kept.inProgress(), underWay);
      const leaving = {
        prevented: false,
        returnValue: '',
        preventDefault() {
          this.prevented = true;
        },
      };
      kept.onLeaving(leaving);
      assert.equal(leaving.prevented, underWay, 'the browser asks before the page is left');
    });
  }
});

describe('the keys of a kept script', () => {
  // A script, and for a count of keys the script of the first ones.
  /** @type {Array<[string, string, number, number, string]>} */
  const cases = [
    ['words', 'space enter up', 3, 2, 'space enter'],
    ['a count cut', 'space up*50 enter', 52, 21, 'space up*20'],
    ['a text cut inside', 'space "135" enter', 5, 3, 'space "13"'],
    ['a repeated text', '"0"*5 enter', 6, 3, '"0"*3'],
    ['escapes kept', '"\\"\\\\a" up', 4, 2, '"\\"\\\\"'],
    ['full-width characters one key each', '"１２０" enter', 4, 2, '"１２"'],
    ['comments and lines', 'space # leave\n"90" enter\nup*2', 6, 4, 'space "90" enter'],
    ['more than there is: all of it', 'up*2 enter', 3, 10, 'up*2 enter'],
    ['none', 'up*2 enter', 3, 0, ''],
    ['nothing', '', 0, 4, ''],
  ];
  for (const [what, script, count, first, expected] of cases) {
    test(what, () => {
      assert.equal(PageKeptRun.countKeys(script), count, 'the keys');
      assert.equal(PageKeptRun.firstKeys(script, first), expected, `the first ${first}`);
    });
  }
});

describe('what is kept with the keys, and a reload after a fault', () => {
  // Steps of a page as the program calls it, then what storage holds and
  // what the next page holds back for the student's choice.
  const state = (storage) => JSON.parse(storage.items.get('gaikaku-keys-state') ?? 'null');
  /** @type {Array<[string, Array<[string, string?]>, any, any]>} */
  const cases = [
    ['kept at every wait: nothing more', [['started'], ['keep', ''], ['keep', 'space up']], null, null],
    [
      'a fault: every key but the one it failed on',
      [['started'], ['keep', ''], ['keep', 'space'], ['faulted'], ['keep', 'space "9"']],
      { good: 1, faulted: true },
      { script: 'space "9"', good: 1 },
    ],
    [
      'a fault without keys kept after it: all the kept ones',
      [['started'], ['keep', ''], ['keep', 'space'], ['faulted']],
      { good: null, faulted: true },
      { script: 'space', good: 1 },
    ],
    ['an opened picture, unproven', [['started'], ['keep', 'space up*9']], { good: 0, faulted: false }, null],
    [
      'an opened picture failing at its fourth key',
      [['started'], ['keep', 'space up*9'], ['faulted'], ['keep', 'space up*3']],
      { good: 3, faulted: true },
      { script: 'space up*3', good: 3 },
    ],
    [
      'a new run after the fault',
      [['started'], ['keep', 'up'], ['faulted'], ['keep', 'up up'], ['started'], ['keep', '']],
      null,
      null,
    ],
  ];
  for (const [what, steps, kept, held] of cases) {
    test(what, () => {
      const storage = memoryStorage();
      const { kept: run } = newKept(() => storage);
      for (const [step, script] of steps) run[step](script);
      assert.deepEqual(state(storage), kept, 'what is kept with the keys');
      const next = newKept(() => storage).kept;
      next.keptSize();
      assert.deepEqual(next.held, held, 'what the reload holds back');
    });
  }

  test('a faulted run is typed by no one, and stays until the student chooses', () => {
    const storage = memoryStorage();
    const first = newKept(() => storage).kept;
    first.started();
    first.keep('space up*5');
    first.faulted();
    first.keep('space up*5 enter');
    const { kept } = newKept(() => storage);
    assert.equal(readBack(kept).size, 0, 'the lesson starts anew');
    kept.started();
    kept.keep('');
    assert.equal(storage.items.get('gaikaku-keys'), 'space up*5 enter', 'held in storage meanwhile');
    assert.equal(kept.choose('back'), true, 'back is a reload');
    assert.equal(storage.items.get('gaikaku-keys'), 'space up*5');
    assert.equal(storage.items.has('gaikaku-keys-state'), false);
    assert.equal(kept.inProgress(), false, 'the reload asks nothing');
    assert.deepEqual(readBack(newKept(() => storage).kept).text, 'space up*5', 'typed by the next page');
  });

  test('a fresh start lets the faulted run go', () => {
    const storage = memoryStorage();
    storage.setItem('gaikaku-keys', 'up');
    storage.setItem('gaikaku-keys-state', '{"good":0,"faulted":true}');
    const { kept } = newKept(() => storage);
    readBack(kept);
    kept.started();
    kept.keep('');
    assert.equal(kept.choose('fresh'), false);
    assert.equal(storage.items.size, 0);
  });

  test('what is kept with the keys, damaged, says nothing is wrong', () => {
    for (const text of ['{', '[]', '{"good":-1,"faulted":1}', 'null']) {
      assert.deepEqual(PageKeptRun.stateOf(text), { good: null, faulted: false }, text);
    }
  });
});
