/// <reference path="./page_globals.d.ts" />
// The teacher's control of an opened picture's playback on the page: pause
// (no key typed meanwhile), a step of one side, faster, to the end (the
// replay's picture to the pixel), and a stop midway, after which the lesson
// holds the keys played so far and takes the keyboard's. Every step waits
// for a state the page shows (the controls' data-state, data-keys and
// data-times, the body's data-state), never for a time.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { assertCanvasIs, attributeOf, isVisible, scratchFolder, textOf, typeKeys, usePage } from './support.mjs';

const examples = process.env.GAIKAKU_EXAMPLES;
const square = readFileSync(join(examples, 'square.keys'), 'utf8');
const { withPage } = usePage();

// The keys of a script or picture one a line, as gaikaku-replay lists them
// (each a key script of its own).
function listedKeys(path) {
  const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--list-keys', path], { encoding: 'utf8' });
  assert.equal(run.status, 0, `gaikaku-replay --list-keys failed: ${run.stderr}`);
  return run.stdout.split('\n').filter((line) => line !== '');
}

// The picture gaikaku-replay --png writes for a script, with its keys.
function replayPicture(script) {
  const dir = scratchFolder('gaikaku-playback-');
  writeFileSync(join(dir, 'keys.keys'), script);
  const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--png', join(dir, 'picture.png'), join(dir, 'keys.keys')]);
  assert.ok(run.status === 0 || run.status === 3, `gaikaku-replay failed: ${run.stderr}`);
  return join(dir, 'picture.png');
}

const picture = replayPicture(square);
const keys = listedKeys(picture);
// The keys after which a step pauses: the instruction screen's, whose prompt
// follows, and each Enter that fixes a side (after the side's presses).
const stepEnds = keys.flatMap((key, i) => (i === 0 || (key === 'enter' && keys[i - 1] === 'up') ? [i + 1] : []));
const prefix = (n) => keys.slice(0, n).join('\n');

const playback = (page) =>
  page.evaluate(() => {
    const el = /** @type {HTMLElement} */ (document.getElementById('playback'));
    return { hidden: el.hidden, state: el.dataset.state, keys: Number(el.dataset.keys), times: el.dataset.times };
  });
// The playback in a state, the program waiting (paused: the lesson waits
// for the teacher) or not; more names what else must hold.
const waitForPlayback = (page, state, more = {}) =>
  page.waitFor(
    ({ state, keys, times }) => {
      const el = /** @type {HTMLElement} */ (document.getElementById('playback'));
      return (
        el.dataset.state === state &&
        (keys === undefined || el.dataset.keys !== String(keys)) &&
        (times === undefined || el.dataset.times === times) &&
        (state !== 'paused' || document.body.dataset.state === 'waiting')
      );
    },
    { state, ...more },
  );
// Every key typed or the playback stopped: the lesson is live and waits.
const waitUntilLive = (page) =>
  page.waitFor(
    () =>
      /** @type {HTMLElement} */ (document.getElementById('playback')).hidden &&
      !GaikakuPage.stats.playing &&
      document.body.dataset.state === 'waiting',
  );

async function openPicture(page) {
  await page.setFiles('#chooser', picture);
  await waitForPlayback(page, 'playing');
  assert.ok(await isVisible(page, '#playback'), 'the controls show while the picture plays');
}

// The next place a step pauses at, from keys typed.
const nextStepEnd = (typed) => stepEnds.find((end) => end > typed);

describe('the playback of an opened picture', () => {
  test('paused, stepped, faster and to the end: the picture to the pixel', async () => {
    await withPage({}, async (page) => {
      await openPicture(page);
      await page.press(' ');
      await waitForPlayback(page, 'paused');
      const paused = await playback(page);
      assert.equal(await textOf(page, '#playback [data-command="playPause"]'), '続ける');
      assert.match(await textOf(page, '#message'), /一時停止/);
      assert.equal(await attributeOf(page, '#message', 'aria-live'), 'polite');
      // A key while paused goes through the program, which types nothing.
      const taken = await page.evaluate(() => GaikakuPage.stats.taken);
      await page.press('ArrowUp');
      await page.waitFor((n) => GaikakuPage.stats.taken > n && document.body.dataset.state === 'waiting', taken);
      assert.equal((await playback(page)).keys, paused.keys, 'no key typed while paused');
      await assertCanvasIs(page, prefix(paused.keys), 'paused');

      // 続ける goes on, and Space pauses again.
      await page.click('#playback [data-command="playPause"]');
      await waitForPlayback(page, 'playing');
      assert.equal(await textOf(page, '#playback [data-command="playPause"]'), '一時停止');
      await page.press(' ');
      await waitForPlayback(page, 'paused');
      const resumed = (await playback(page)).keys;
      assert.ok(resumed >= paused.keys);

      // A step plays on to the next prompt or fixed side, and pauses.
      await page.click('#playback [data-command="playStep"]');
      await waitForPlayback(page, 'paused', { keys: resumed });
      const stepped = (await playback(page)).keys;
      assert.equal(stepped, nextStepEnd(resumed), 'a step ends at the next prompt or fixed side');
      await page.press('ArrowRight');
      await waitForPlayback(page, 'paused', { keys: stepped });
      assert.equal((await playback(page)).keys, nextStepEnd(stepped), 'one step more is one side more');
      await assertCanvasIs(page, prefix(nextStepEnd(stepped)), 'stepped');

      // Faster, up to every key at once and back, while paused; then to
      // the end from the pause (the keys + and End are the translation's,
      // held in its unit test).
      for (const times of ['2', '4', '8', '0', '1']) {
        await page.click('#playback [data-command="playFaster"]');
        await waitForPlayback(page, 'paused', { times });
      }
      await page.click('#playback [data-command="playToEnd"]');
      await waitUntilLive(page);
      await assertCanvasIs(page, square, 'played to the end');
    });
  });

  test('stopped midway, the lesson keeps the keys played and takes the keyboard', async () => {
    await withPage({}, async (page) => {
      await openPicture(page);
      await page.click('#playback [data-command="playPause"]');
      await waitForPlayback(page, 'paused');
      const before = (await playback(page)).keys;
      await page.press('n');
      await waitForPlayback(page, 'paused', { keys: before });
      const played = (await playback(page)).keys;
      assert.ok(played > 0 && played < keys.length, `${played} keys played, of ${keys.length}`);
      await page.click('#playback [data-command="playStop"]');
      await waitUntilLive(page);
      assert.match(await textOf(page, '#message'), /止めました/);
      // The page keeps exactly the keys played, for a reload.
      const kept = await page.evaluate(() => sessionStorage.getItem('gaikaku-keys'));
      const keptFile = join(scratchFolder('gaikaku-playback-'), 'kept.keys');
      writeFileSync(keptFile, kept ?? '');
      assert.deepEqual(listedKeys(keptFile), keys.slice(0, played), 'the kept keys are those played');
      // The keyboard goes on from there, at the prompt the step paused at.
      await typeKeys(page, ['4', '5', 'Enter', 'ArrowUp']);
      const after = `${prefix(played)}\n"45" enter up`;
      await assertCanvasIs(page, after, 'typed after the stop');
      // 画像を保存 holds the keys played and those typed after them.
      const saved = await page.download(() => page.click('#save'));
      const savedFile = join(scratchFolder('gaikaku-playback-'), 'saved.png');
      writeFileSync(savedFile, saved.bytes);
      const afterFile = join(scratchFolder('gaikaku-playback-'), 'after.keys');
      writeFileSync(afterFile, after);
      assert.deepEqual(listedKeys(savedFile), listedKeys(afterFile), 'the saved picture holds those keys');
    });
  });
});
