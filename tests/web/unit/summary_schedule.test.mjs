// The order of the class view's worker's files (summary_schedule.js): asked
// for a few ahead, run in the order they were opened, whatever order they
// arrive in.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { SummarySchedule } = loadScripts('summary_schedule.js');
const file = (name) => ({ name, bytes: null });

describe("the worker's files", () => {
  test('are asked for four ahead of the one run on, and no further than there are', () => {
    const schedule = new SummarySchedule(6, 4);
    assert.deepEqual(schedule.toAsk(), [0, 1, 2, 3]);
    assert.deepEqual(schedule.toAsk(), [], 'none twice');
    schedule.arrive(0, file('a'));
    assert.equal(schedule.take().index, 0);
    assert.deepEqual(schedule.toAsk(), [4]);
    for (const i of [1, 2, 3]) {
      schedule.arrive(i, file(String(i)));
      schedule.take();
    }
    assert.deepEqual(schedule.toAsk(), [5], 'the last');
    assert.deepEqual(schedule.toAsk(), []);
  });

  test('run in their order, each once it has arrived', () => {
    const schedule = new SummarySchedule(3, 4);
    schedule.toAsk();
    schedule.arrive(2, file('c'));
    schedule.arrive(1, file('b'));
    assert.equal(schedule.take(), null, 'the first has not arrived');
    schedule.arrive(0, file('a'));
    const taken = [];
    for (let next = schedule.take(); next; next = schedule.take()) taken.push([next.index, next.file.name]);
    assert.deepEqual(taken, [
      [0, 'a'],
      [1, 'b'],
      [2, 'c'],
    ]);
    assert.equal(schedule.finished(), true);
  });

  test('none at all are finished at once', () => {
    const schedule = new SummarySchedule(0, 4);
    assert.deepEqual(schedule.toAsk(), []);
    assert.equal(schedule.finished(), true);
  });

  test('are not finished while one is left', () => {
    const schedule = new SummarySchedule(2, 4);
    schedule.arrive(0, file('a'));
    schedule.take();
    assert.equal(schedule.finished(), false);
  });
});
