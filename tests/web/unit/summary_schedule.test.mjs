// The files of the class view's workers: each worker asks for a few ahead
// of the one it runs on and runs them as they arrive (summary_schedule.js);
// the page runs as many workers side by side as the device has cores to
// spare, a few at most (class_worker.js).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { SummarySchedule, ClassWorker } = loadScripts('summary_schedule.js', 'class_worker.js');
const file = (name) => ({ name, bytes: null });

describe("a worker's files", () => {
  test('are asked for two ahead of the one run on, again as each is taken', () => {
    const schedule = new SummarySchedule(2);
    assert.equal(schedule.toAsk(), 2);
    assert.equal(schedule.toAsk(), 0, 'none twice');
    schedule.arrive(7, file('a'));
    assert.equal(schedule.toAsk(), 0, 'one asked, one arrived: two ahead');
    assert.deepEqual(schedule.take(), { index: 7, file: file('a') });
    assert.equal(schedule.toAsk(), 1);
  });

  test('are asked for in batches, once half of those held ahead have been taken', () => {
    const schedule = new SummarySchedule(8);
    assert.equal(schedule.toAsk(), 8);
    for (let i = 0; i < 8; i++) schedule.arrive(i, file(String(i)));
    const asked = [];
    for (let i = 0; i < 8; i++) {
      schedule.take();
      asked.push(schedule.toAsk());
    }
    assert.deepEqual(asked, [0, 0, 0, 4, 0, 0, 0, 4]);
  });

  test('run in the order they arrive, whatever their places in the class', () => {
    const schedule = new SummarySchedule(3);
    schedule.toAsk();
    assert.equal(schedule.take(), null, 'none has arrived');
    schedule.arrive(12, file('c'));
    schedule.arrive(4, file('b'));
    schedule.arrive(9, file('a'));
    const taken = [];
    for (let next = schedule.take(); next; next = schedule.take()) taken.push(next.index);
    assert.deepEqual(taken, [12, 4, 9]);
  });

  // Each case: the asks answered, in their order, and whether the worker is
  // then finished. A file still to come after the end (the page reads it
  // while it answers the next ask) keeps the worker going.
  /** @type {[string, string[], boolean][]} */
  const endings = [
    ['the queue empty at once', ['end', 'end'], true],
    ['a file, then the end', ['file', 'end'], false],
    ['the end before a file still read', ['end'], false],
    ['the end, then the file still read', ['end', 'file'], false],
  ];
  for (const [what, answers, finished] of endings) {
    test(`${what}: ${finished ? 'finished' : 'not finished'}`, () => {
      const schedule = new SummarySchedule(2);
      schedule.toAsk();
      for (const [i, answer] of answers.entries()) {
        if (answer === 'end') schedule.end();
        else schedule.arrive(i, file(String(i)));
      }
      assert.equal(schedule.finished(), finished);
      assert.equal(schedule.toAsk(), answers.includes('end') ? 0 : 1, 'asks after the answers');
    });
  }

  test('are finished once the last file from before the end is taken', () => {
    const schedule = new SummarySchedule(2);
    schedule.toAsk();
    schedule.end();
    schedule.arrive(3, file('d'));
    assert.equal(schedule.finished(), false);
    schedule.take();
    assert.equal(schedule.finished(), true);
  });
});

describe('the workers side by side', () => {
  // [files, navigator.hardwareConcurrency, workers]
  const cases = [
    [40, 16, 4],
    [40, 4, 3],
    [40, 2, 1],
    [40, 1, 1],
    [40, undefined, 1],
    [2, 16, 2],
    [1, 16, 1],
    [0, 16, 1],
  ];
  for (const [files, cores, workers] of cases) {
    test(`${files} files on ${cores} cores: ${workers}`, () =>
      assert.equal(ClassWorker.countFor(files, cores), workers));
  }
});

describe('the files a worker asks for ahead', () => {
  // [files, workers, ahead]: half a worker's share, from 8 to 32.
  const cases = [
    [40, 3, 8],
    [40, 1, 20],
    [200, 4, 25],
    [200, 3, 32],
    [1000, 4, 32],
    [2, 2, 8],
    [0, 1, 8],
  ];
  for (const [files, workers, ahead] of cases) {
    test(`${files} files, ${workers} workers: ${ahead}`, () =>
      assert.equal(ClassWorker.readAheadFor(files, workers), ahead));
  }
});
