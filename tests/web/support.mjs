// What the browser tests share: the browser a test file's tests share
// (usePage) and the folders for their files (scratchFolder, from
// scratch_folder.mjs), the page opened in one of the engines (engines/),
// keys typed into it, the canvas and the downloaded picture read back
// (png_file.mjs), and the native replay's picture of the same keys to hold
// them to.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

import { engineDriver, engineName, launchEngine } from './engines/index.mjs';
import { decodePng, keysOfPicture, pngChunks } from './png_file.mjs';
import { scratchFolder } from './scratch_folder.mjs';
import { pageConstants } from './unit/page_scripts.mjs';

export { decodePng, engineName, keysOfPicture, launchEngine, pngChunks, scratchFolder };

/** @typedef {import('./engines/index.mjs').EnginePage} EnginePage */
/** @typedef {import('./engines/index.mjs').PageOptions} PageOptions */

// What the engine of GAIKAKU_ENGINE can do, known before it starts a
// browser: what a test file skips is decided from it.
export const engineCapabilities = async () => (await engineDriver()).capabilities;

/**
 * The browser the tests of a file, or of the describe block that calls
 * this, share: started before the first of them and closed after the last,
 * each test opening pages of its own and closing them.
 * @param {import('./engines/index.mjs').LaunchOptions} [launchOptions]
 * @returns {{
 *   withPage: (options: PageOptions, body: (page: EnginePage) => Promise<unknown>, url?: string | null) => Promise<void>,
 *   newPage: (options?: PageOptions) => Promise<EnginePage>,
 * }}
 */
export function usePage(launchOptions = {}) {
  let engine = null;
  before(async () => {
    engine = await launchEngine(engineName(), launchOptions);
  });
  after(async () => {
    await engine?.close();
  });
  const started = () => {
    if (!engine) throw new Error('a page wanted outside a test: the browser of usePage() starts before the tests');
    return engine;
  };
  return {
    // The page opened from disk (or url) for body, closed after it.
    withPage: (options, body, url = null) => withPageOn(started(), options, body, url),
    // A bare page of the browser, which the test closes.
    newPage: (options = {}) => started().newPage(options),
  };
}

// The page of the build, as a file: URL, the way a teacher opens it.
export function pageUrl() {
  const path = process.env.GAIKAKU_PAGE;
  if (!path || !existsSync(path)) throw new Error(`GAIKAKU_PAGE (${path}) names no page: build it with make web`);
  return pathToFileURL(path).href;
}

// The screen's size as the program defines it (the page's constants).
export const { screenWidth: kWidth, screenHeight: kHeight } = pageConstants();

// The page has taken every key given to it and waits for the next one, its
// queue empty: the state every step of a test waits for.
export async function waitUntilWaiting(page) {
  await page.waitFor(() => document.body.dataset.state === 'waiting');
}

// Opens the page from disk in a new page of the engine and waits until the
// lesson waits for its first key. A page that does not get there is closed,
// with whatever browser the engine started for it.
export async function openPage(engine, options = {}) {
  const page = await engine.newPage(options);
  try {
    await page.goto(pageUrl());
    await waitUntilWaiting(page);
  } catch (error) {
    await page.close().catch(() => {});
    throw error;
  }
  return page;
}

// The keys of a key script (the words, "text" and *N of io/key_script): the
// subset the examples and these tests use, each key by its KeyboardEvent.key.
export function keysOfScript(source) {
  const words = {
    enter: 'Enter',
    up: 'ArrowUp',
    down: 'ArrowDown',
    left: 'ArrowLeft',
    right: 'ArrowRight',
    esc: 'Escape',
    space: ' ',
    bs: 'Backspace',
    tab: 'Tab',
  };
  const keys = [];
  const token = /"((?:[^"\\]|\\.)*)"(?:\*(\d+))?|([a-z]+)(?:\*(\d+))?/y;
  for (const line of source.split('\n')) {
    const text = line.replace(/#.*/, '');
    let at = 0;
    while (at < text.length) {
      if (/\s/.test(text[at])) {
        at++;
        continue;
      }
      token.lastIndex = at;
      const m = token.exec(text);
      if (!m) throw new Error(`cannot read the key script at "${text.slice(at)}"`);
      at = token.lastIndex;
      const run = m[1] !== undefined ? [...m[1].replace(/\\(.)/g, '$1')] : [words[m[3]]];
      if (run[0] === undefined) throw new Error(`no key word ${m[3]}`);
      const count = Number(m[2] ?? m[4] ?? 1);
      for (let i = 0; i < count; i++) keys.push(...run);
    }
  }
  return keys;
}

// Types keys as a student would: each one once the lesson waits again, so
// that the test never depends on how fast the page is.
export async function typeKeys(page, keys) {
  for (const key of keys) {
    await page.press(key);
    await waitUntilWaiting(page);
  }
}

// The canvas as RGB, three bytes a pixel.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 4) {
      if (rgba[i + 3] !== 255) return null; // every pixel of the screen is opaque
      binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(binary);
  });
  if (base64 === null) throw new Error('the canvas has a pixel that is not opaque');
  return Buffer.from(base64, 'base64');
}

// The picture gaikaku-replay --png makes of a key script, as RGB.
export function replayRgb(script) {
  const replay = process.env.GAIKAKU_REPLAY;
  if (!replay) throw new Error('GAIKAKU_REPLAY names no replay program');
  const dir = mkdtempSync(join(tmpdir(), 'gaikaku-web-'));
  try {
    const scriptPath = join(dir, 'keys.keys');
    const pngPath = join(dir, 'replay.png');
    writeFileSync(scriptPath, script);
    const run = spawnSync(replay, ['--png', pngPath, scriptPath], { encoding: 'utf8' });
    // 0: the lesson ended; 3: the keys ran out while it waited, as on the page.
    if (run.status !== 0 && run.status !== 3) throw new Error(`gaikaku-replay failed (${run.status}): ${run.stderr}`);
    return decodePng(readFileSync(pngPath)).rgb;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// How many pixels of two RGB pictures differ.
export function differingPixels(a, b) {
  if (a.length !== b.length) throw new Error(`pictures of ${a.length} and ${b.length} bytes`);
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differing++;
  }
  return differing;
}

// The key scripts of a folder, by name.
export function keyScriptsIn(folder) {
  return readdirSync(folder)
    .filter((f) => f.endsWith('.keys'))
    .sort();
}

// The text of the element a selector names, as the page has it.
export const textOf = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

// An attribute of the element a selector names, or null.
export const attributeOf = (page, selector, name) =>
  page.evaluate(([s, n]) => document.querySelector(s).getAttribute(n), [selector, name]);

// Whether the element a selector names takes room on the page and is not
// hidden: what a student can see of it.
export const isVisible = (page, selector) =>
  page.evaluate((s) => {
    const element = document.querySelector(s);
    return Boolean(element) && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  }, selector);

// Moves the focus to the element a selector names, as a click on it would
// without the click.
export const focusOn = (page, selector) => page.evaluate((s) => document.querySelector(s).focus(), selector);

// Opens the page on engine (from disk, or from url), runs body on it and
// closes it; a script error on the page fails the test. Each test runs once:
// a browser lost on the way fails it.
async function withPageOn(engine, options, body, url = null) {
  const page = url ? await engine.newPage(options) : await openPage(engine, options);
  try {
    if (url) {
      await page.goto(url);
      await waitUntilWaiting(page);
    }
    await body(page);
    assert.deepEqual(await page.pageErrors(), [], 'errors on the page');
  } catch (error) {
    // The test's own failure is the one to see, not a later one of closing.
    await page.close().catch(() => {});
    throw error;
  }
  await page.close();
}

// The canvas shows what the replay of script draws, to the pixel.
export async function assertCanvasIs(page, script, what) {
  assert.equal(
    differingPixels(await canvasRgb(page), replayRgb(script)),
    0,
    `${what}: pixels differing from the replay`,
  );
}
