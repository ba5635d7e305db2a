// The queue between the page's events and the program (page_queue.js): how
// an input is packed, which inputs the page's state lets through, their
// order, and the program woken when it waits.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { loadScripts, pageConstants } from './page_scripts.mjs';

// node keeps a process alive while a port listens, as a browser keeps a
// page: the queues' ports are closed once the tests are done.
const channels = [];
globalThis.MessageChannel = class extends MessageChannel {
  constructor() {
    super();
    channels.push(this);
  }
};
after(() => channels.forEach((channel) => channel.port1.close()));

const { PageInputs, PageQueue, PageState, PageStats } = loadScripts('page_state.js', 'page_queue.js');
const { inputKinds: kinds, inputKindShift: shift } = pageConstants();

// A queue on a fresh state whose body shows phase, and the offers it told of.
function newQueue(phase = 'loading') {
  const body = { dataset: { state: phase } };
  const state = new PageState(body, false);
  const stats = new PageStats();
  const offers = [];
  const queue = new PageQueue(state, stats, () => offers.push(1));
  return { queue, state, stats, body, offers };
}

const drain = (queue) => {
  const taken = [];
  for (let input = queue.next(); input >= 0; input = queue.next()) taken.push(input);
  return taken;
};

describe('an input packed', () => {
  const cases = [
    [kinds.key, 30],
    [kinds.text, 0xff11],
    [kinds.picture, 0],
    [kinds.open, 0],
    [kinds.restart, 0],
  ];
  for (const [kind, value] of cases) {
    test(`kind ${kind}, value ${value}`, () => {
      const packed = PageInputs.pack(kind, value);
      assert.equal(packed, kind * 2 ** shift + value);
      assert.equal(PageInputs.kindOf(packed), kind);
    });
  }
});

describe('the inputs the page lets through', () => {
  const live = { finished: false, covered: false };
  const ended = { finished: true, covered: false };
  const covered = { finished: false, covered: true };
  const cases = [
    ['a key, live', kinds.key, live, true],
    ['text, live', kinds.text, live, true],
    ['a key after the end', kinds.key, ended, false],
    ['a picture after the end', kinds.picture, ended, true],
    ['an opened picture after the end', kinds.open, ended, true],
    ['はじめから after the end', kinds.restart, ended, true],
    ['a key under the class view', kinds.key, covered, false],
    ['a picture asked for under the class view', kinds.picture, covered, false],
    ['はじめから under the class view', kinds.restart, covered, false],
    ['a picture opened from the class view', kinds.open, covered, true],
  ];
  for (const [what, kind, state, admitted] of cases) {
    test(what, () => assert.equal(PageInputs.admits(PageInputs.pack(kind, 1), state), admitted));
  }
});

describe('the queue', () => {
  test('gives the program every input in order, then -1', () => {
    const { queue, stats, offers } = newQueue();
    queue.pushKey(30);
    queue.pushText('９0');
    queue.requestPicture();
    queue.pushOpen();
    queue.pushRestart();
    assert.equal(queue.isEmpty(), false);
    assert.deepEqual(drain(queue), [
      PageInputs.pack(kinds.key, 30),
      PageInputs.pack(kinds.text, 0xff19),
      PageInputs.pack(kinds.text, 0x30),
      PageInputs.pack(kinds.picture),
      PageInputs.pack(kinds.open),
      PageInputs.pack(kinds.restart),
    ]);
    assert.equal(queue.isEmpty(), true);
    assert.equal(queue.next(), -1);
    assert.deepEqual([stats.queued, stats.taken, offers.length], [6, 6, 6]);
  });

  test('takes no text after the end, and tells of no offer for it', () => {
    const { queue, state, offers } = newQueue();
    state.finished = true;
    queue.pushText('12');
    queue.pushKey(13);
    queue.requestPicture();
    assert.deepEqual(drain(queue), [PageInputs.pack(kinds.picture)]);
    assert.equal(offers.length, 2, 'the key and the picture were offered');
  });

  test('a waiting page runs again when an input comes', () => {
    const { queue, body } = newQueue('waiting');
    queue.pushKey(13);
    assert.equal(body.dataset.state, 'running');
  });

  test('a damaged page stays damaged', () => {
    const { queue, body } = newQueue('damaged');
    queue.pushKey(13);
    assert.equal(body.dataset.state, 'damaged');
  });

  test('the program waits until an input comes, and is woken by it', async () => {
    const { queue, stats, body } = newQueue('running');
    const woken = queue.waitForInput();
    assert.equal(body.dataset.state, 'waiting');
    assert.equal(stats.waits, 1);
    queue.pushKey(30);
    await woken;
    assert.equal(queue.next(), PageInputs.pack(kinds.key, 30));
  });

  test('the program does not wait while inputs are queued', async () => {
    const { queue, stats, body } = newQueue('running');
    queue.pushKey(30);
    await queue.waitForInput();
    assert.deepEqual([stats.waits, body.dataset.state], [0, 'running']);
  });

  test('an ended program waits without showing the page as waiting', async () => {
    const { queue, state, body } = newQueue('ended');
    state.finished = true;
    const woken = queue.waitForInput();
    assert.equal(body.dataset.state, 'ended');
    queue.requestPicture();
    await woken;
  });

  test('a busy program goes on after its pause in a task, not at an animation frame', async () => {
    // node has no animation frames: a pause that waited for one would never end.
    const { queue, stats } = newQueue('running');
    assert.equal(typeof globalThis.requestAnimationFrame, 'undefined');
    await queue.yieldSlice();
    await queue.yieldSlice();
    assert.ok(stats.busyMs >= 0);
  });

  test('the first wait of the program is the one the measurements time', async () => {
    const { queue, stats } = newQueue('running');
    assert.equal(stats.firstWaitMs, null);
    const first = queue.waitForInput();
    const at = stats.firstWaitMs;
    assert.equal(typeof at, 'number');
    queue.pushKey(30);
    await first;
    queue.next();
    const second = queue.waitForInput();
    queue.pushKey(30);
    await second;
    assert.equal(stats.firstWaitMs, at);
  });
});
