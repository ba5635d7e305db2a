/// <reference path="./page_globals.d.ts" />
// The lesson's first screen, which the page shows from its own text before
// its program is ready: the very pixels the program then draws, at every
// fit the page takes (window sizes, device pixel ratios); keys typed
// meanwhile reach the lesson; and a reload with a run kept shows the kept
// figure, never the instructions. The program is held back by a copy of
// the page whose loader waits (as text) until the test starts it, so that
// every step waits for a state of the page, never for a time.
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import {
  assertCanvasIs,
  canvasRgb,
  differingPixels,
  engineCapabilities,
  engineName,
  keysOfScript,
  launchEngine,
  scratchFolder,
  typeKeys,
  usePage,
  waitUntilWaiting,
} from './support.mjs';

/** @typedef {import('./engines/index.mjs').EnginePage} EnginePage */

const kLoader = '<script id="loader">';

let folder;
let heldUrl;
before(() => {
  const html = readFileSync(/** @type {string} */ (process.env.GAIKAKU_PAGE), 'utf8');
  assert.equal(html.split(kLoader).length, 2, 'the page has one loader');
  folder = scratchFolder('gaikaku-first-screen-');
  const held = join(folder, 'held.html');
  writeFileSync(held, html.replace(kLoader, '<script id="loader" type="text/plain">'));
  heldUrl = pathToFileURL(held).href;
});
after(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/**
 * Opens the held page and waits until it has shown what it shows before
 * its program.
 * @param {EnginePage} page
 * @returns {Promise<boolean>} whether that is the first screen
 */
async function openHeld(page) {
  await page.goto(heldUrl);
  await page.waitFor(() => typeof GaikakuPage !== 'undefined');
  return page.evaluate(() => GaikakuPage.firstShown);
}

/**
 * Starts the held page's program: its loader run as the page would have.
 * @param {EnginePage} page
 */
async function startProgram(page) {
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = String(/** @type {HTMLElement} */ (document.getElementById('loader')).textContent);
    document.body.append(script);
  });
  await waitUntilWaiting(page);
}

/**
 * @param {EnginePage} page
 * @returns {Promise<{ size: number[], rgb: Buffer }>} the canvas's pixels and its size in them
 */
async function screenNow(page) {
  const size = await page.evaluate(() => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    return [canvas.width, canvas.height];
  });
  return { size, rgb: await canvasRgb(page) };
}

const browser = usePage();

describe('the first screen before the program', () => {
  test('keys typed before the program is ready reach the lesson', async () => {
    const page = await browser.newPage();
    try {
      assert.equal(await openHeld(page), true, 'the first screen shown');
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'loading');
      const figure = 'space "90" enter up*3';
      // Pressed without waiting for the lesson, which is not there yet.
      for (const key of keysOfScript(figure)) await page.press(key);
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'loading', 'the program held back');
      await startProgram(page);
      await assertCanvasIs(page, figure, 'the keys typed while the page was loading');
      assert.deepEqual(await page.pageErrors(), [], 'errors on the page');
    } finally {
      await page.close();
    }
  });

  test('a reload with a run kept shows the kept figure, not the instructions', async () => {
    await browser.withPage({}, async (page) => {
      assert.equal(await page.evaluate(() => GaikakuPage.firstShown), true, 'a new lesson');
      const figure = 'space "60" enter up*5';
      await typeKeys(page, keysOfScript(figure));
      await page.reload();
      await waitUntilWaiting(page);
      assert.equal(await page.evaluate(() => GaikakuPage.firstShown), false, 'the first screen after the reload');
      await assertCanvasIs(page, figure, 'after the reload');
    });
  });
});

describe('the first screen, pixel for pixel the program’s', () => {
  // A window of each shape: wide (the panel beside), tall (below), and one
  // whose scale is no whole number of device pixels.
  const kSizes = [
    [1366, 768],
    [820, 1180],
    [1097, 617],
  ];
  const ratios = [1, 1.5, 2];
  /**
   * The canvas at each window size, once the page has laid itself out anew.
   * @param {EnginePage} page
   * @returns {Promise<{ size: number[], rgb: Buffer }[]>}
   */
  const atEverySize = async (page) => {
    const screens = [];
    for (const [width, height] of kSizes) {
      // At a ratio between whole ones the window takes the nearest size it can.
      const [shown] = await page.setViewport({ width, height });
      await page.waitFor((w) => innerWidth === w, shown);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      screens.push(await screenNow(page));
    }
    return screens;
  };
  for (const ratio of ratios) {
    test(`at a device pixel ratio of ${ratio}`, async (t) => {
      const can = await engineCapabilities();
      if (can.deviceScaleFactor === 'integer' && !Number.isInteger(ratio)) {
        t.skip(`${engineName()} scales by whole numbers only`);
        return;
      }
      const engine = await launchEngine(engineName(), { screenScale: ratio });
      try {
        const page = await engine.newPage();
        assert.equal(await openHeld(page), true, 'the first screen shown');
        const early = await atEverySize(page);
        await startProgram(page);
        const drawn = await atEverySize(page);
        for (const [i, [width, height]] of kSizes.entries()) {
          const what = `${width} x ${height} at ${ratio}`;
          assert.deepEqual(early[i].size, drawn[i].size, `${what}: the canvas's size`);
          assert.equal(differingPixels(early[i].rgb, drawn[i].rgb), 0, `${what}: pixels unlike the program's`);
        }
        assert.deepEqual(await page.pageErrors(), [], 'errors on the page');
        await page.close();
      } finally {
        await engine.close();
      }
    });
  }
});
