/// <reference path="./page_globals.d.ts" />
// The page where it used to let the student down, in one browser engine
// (GAIKAKU_ENGINE; engines/): back from another page, a page that draws no
// frames, the focus at the angle prompt, and a reload after the program met
// a fault. Every step waits for a state of the page.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';

import {
  assertCanvasIs,
  engineName,
  keysOfScript,
  scratchFolder,
  typeKeys,
  usePage,
  waitUntilWaiting,
} from './support.mjs';

const { withPage } = usePage();

const stats = (page) => page.evaluate(() => ({ ...GaikakuPage.stats }));
// A page loaded anew: the old one is marked before it goes, and the wait
// is for a page without the mark that waits for a key.
const markPage = (page) =>
  page.evaluate(() => {
    /** @type {any} */ (window).gaikakuOld = true;
  });
const waitForNewPage = (page) =>
  page.waitFor(
    () =>
      /** @type {any} */ (window).gaikakuOld !== true &&
      typeof GaikakuPage !== 'undefined' &&
      document.body.dataset.state === 'waiting',
  );

describe('back from another page', () => {
  const figure = 'space "72" enter up*20 enter "72" enter up*5';
  const other = join(scratchFolder('gaikaku-other-'), 'other.html');
  writeFileSync(other, '<!DOCTYPE html><html lang="ja"><meta charset="utf-8"><title>別のページ</title><p>別のページ');

  test('shows the figure at once, and takes the next key once', async (t) => {
    await withPage({}, async (page) => {
      await typeKeys(page, keysOfScript(figure));
      const before = await stats(page);
      // What an engine that lets a hidden page's canvas go does (Safari):
      // the canvas is cleared as the page is left.
      await page.evaluate(() => {
        /** @type {any} */ (window).gaikakuOld = true;
        addEventListener('pagehide', () => {
          const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
          canvas.width = canvas.width; // eslint-disable-line no-self-assign
        });
      });
      await page.goto(pathToFileURL(other).href);
      await page.evaluate(() => {
        setTimeout(() => history.back(), 0);
      });
      await page.waitFor(() => typeof GaikakuPage !== 'undefined' && document.body.dataset.state === 'waiting');
      const cached = await page.evaluate(() => /** @type {any} */ (window).gaikakuOld === true);
      if (cached) {
        const after = await stats(page);
        assert.equal(after.taken, before.taken, 'keys the program took meanwhile');
        assert.equal(after.queued, before.queued, 'keys queued meanwhile');
      } else {
        t.diagnostic(`${engineName()} kept no page of a file: for back and forward: it was loaded again`);
      }
      await assertCanvasIs(page, figure, cached ? 'back from the cache, before any key' : 'loaded again');
      await page.press('ArrowUp');
      await waitUntilWaiting(page);
      await assertCanvasIs(page, `${figure} up`, 'the next key');
    });
  });
});

// A page drawing no frames (a browser that takes it for hidden, or whose
// drawing falls behind on a loaded machine): the steps of a test that wait
// for its state must still see the state come, and the keys still reach
// the lesson.
describe('a page that draws no frames', () => {
  const figure = 'space "90" enter up*20 enter';

  test('a wait still sees the state it waits for, and every key reaches the lesson once', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => {
        window.requestAnimationFrame = () => 0;
      });
      await typeKeys(page, keysOfScript(figure));
      await assertCanvasIs(page, figure, 'typed while no frame came');
    });
  });
});

describe('the focus at the angle prompt', () => {
  // Where the focus is, and whether it shows: on the element itself, or on
  // the screen where the element is one no one can see (the text field).
  const focusShown = (page) =>
    page.evaluate(() => {
      const focused = /** @type {HTMLElement} */ (document.activeElement);
      const seen = (el) => {
        const style = getComputedStyle(el);
        return style.opacity !== '0' && el.getClientRects().length > 0;
      };
      const ringed = (el) => {
        const style = getComputedStyle(el);
        const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
        return outline || style.boxShadow !== 'none';
      };
      const shows = seen(focused) ? focused : document.getElementById('screen');
      return { id: focused.id || focused.tagName, ringed: ringed(shows) };
    });

  test('every Tab and Shift+Tab leaves a ring where the focus is', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ']);
      await page.waitFor(() => GaikakuPage.stats.textInput && document.activeElement?.id === 'ime');
      const buttons = await page.evaluate(
        () => [...document.querySelectorAll('#panel button')].filter((b) => b.getClientRects().length > 0).length,
      );
      for (const key of ['Tab', 'Shift+Tab']) {
        const path = [];
        for (let i = 0; i <= buttons; i++) {
          await page.press(key);
          const { id, ringed } = await focusShown(page);
          path.push(id);
          assert.ok(ringed, `${key} ${i + 1} times: the focus on ${id} shows no ring (${path.join(' → ')})`);
        }
        assert.equal(path.at(-1), 'ime', `${key} comes back to the angle prompt: ${path.join(' → ')}`);
        assert.equal(new Set(path).size, buttons + 1, `${key} goes through every button: ${path.join(' → ')}`);
      }
      // None of it reached the lesson, and typing still goes to it.
      await typeKeys(page, ['7', '2', 'Enter']);
      await assertCanvasIs(page, 'space "72" enter', 'typed after the Tabs');
    });
  });
});

// Whether the page asks what to do after a run that faulted.
const recoverOpen = () => /** @type {HTMLDialogElement} */ (document.getElementById('recover')).open;

describe('a reload after a fault', () => {
  const worked = 'space "72" enter up*5';
  // The program's fault as web_host.cpp tells the page of it: the fault,
  // then every key the lesson took, the one it failed on last. The program
  // itself does not fail on any keys: the test's own keys stand for one
  // that it would fail on.
  const fault = (page) =>
    page.evaluate((keys) => {
      GaikakuPage.fault('a fault the test stands for');
      GaikakuPage.keepKeys(keys);
    }, `${worked} up`);

  for (const [choice, button, shown] of [
    ['back', '#recover-back', worked],
    ['fresh', '#recover-fresh', ''],
  ]) {
    test(`offers the figure up to its last key that worked, or a fresh start: ${choice}`, async () => {
      await withPage({}, async (page) => {
        await typeKeys(page, keysOfScript(worked));
        await fault(page);
        await page.waitFor(() => document.body.dataset.state === 'fault');
        await markPage(page);
        await page.reload();
        await waitForNewPage(page);
        await page.waitFor(recoverOpen);
        // The lesson starts anew beneath the question, and no key reaches it.
        await page.press('ArrowUp');
        await page.press('Escape');
        // Esc closes the question, which is asked again: it answers nothing.
        await page.waitFor(recoverOpen);
        assert.match(
          String(await page.evaluate(() => sessionStorage.getItem('gaikaku-keys-state'))),
          /"faulted":true/,
          'the faulted run is kept until the student answers',
        );
        assert.equal((await stats(page)).queued, 0, 'keys queued for the lesson');
        await assertCanvasIs(page, '', 'beneath the question');
        await markPage(page);
        await page.click(button);
        if (choice === 'back') await waitForNewPage(page);
        await page.waitFor(
          () =>
            !(/** @type {HTMLDialogElement} */ (document.getElementById('recover')).open) &&
            document.body.dataset.state === 'waiting',
        );
        await assertCanvasIs(page, shown, `after ${choice}`);
        // What the student chose is what the next reload keeps.
        await page.press('ArrowUp');
        await waitUntilWaiting(page);
        await markPage(page);
        await page.reload();
        await waitForNewPage(page);
        assert.equal(await page.evaluate(recoverOpen), false, 'asked again');
        await assertCanvasIs(page, `${shown} up`, 'a reload after the choice');
      });
    });
  }

  test('a fault at the first key of a run starts afresh without a question', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => {
        sessionStorage.setItem('gaikaku-keys', 'space up');
        sessionStorage.setItem('gaikaku-keys-state', JSON.stringify({ good: 0, faulted: true }));
      });
      await markPage(page);
      await page.reload();
      await waitForNewPage(page);
      assert.equal(await page.evaluate(recoverOpen), false, 'a question');
      await assertCanvasIs(page, '', 'a fresh start');
      assert.equal(await page.evaluate(() => sessionStorage.getItem('gaikaku-keys')), null, 'the failed keys kept');
    });
  });
});
