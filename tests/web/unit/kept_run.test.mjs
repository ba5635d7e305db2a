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
