// What the browser tests share: the page opened in one of the engines
// (engines/), keys typed into it, the canvas and the downloaded picture read
// back, and the native replay's picture of the same keys to hold them to.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';

import { engineDriver, engineName, launchEngine } from './engines/index.mjs';
import { pageConstants } from './unit/page_scripts.mjs';

export { engineDriver, engineName, launchEngine };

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

// The chunks of a PNG file, each checked for its place, not its CRC (which
// the decoder's zlib and the replay's own checks cover).
export function pngChunks(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    chunks.push({ type: bytes.toString('latin1', at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

// Decodes an 8-bit RGB or RGBA PNG without interlacing (what libpng and the
// page write) into RGB, undoing every row filter.
export function decodePng(bytes) {
  const chunks = pngChunks(bytes);
  const header = chunks[0].data;
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colourType, , , interlace] = header.subarray(8, 13);
  if (depth !== 8 || (colourType !== 2 && colourType !== 6) || interlace !== 0) {
    throw new Error(`unexpected PNG format: depth ${depth}, colour type ${colourType}`);
  }
  const channels = colourType === 2 ? 3 : 4;
  const raw = inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`unknown PNG filter ${filter}`);
      pixels[y * stride + i] = (row[i] + predicted) & 0xff;
    }
  }
  if (channels === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; p++) pixels.copy(rgb, p * 3, p * 4, p * 4 + 3);
  return { width, height, rgb };
}

// The key script a picture carries in its iTXt chunk of gaikaku-keys, or null.
export function keysOfPicture(bytes) {
  for (const chunk of pngChunks(bytes)) {
    if (chunk.type !== 'iTXt') continue;
    const end = chunk.data.indexOf(0);
    if (chunk.data.toString('latin1', 0, end) !== 'gaikaku-keys') continue;
    // keyword NUL, compression flag and method, language tag NUL, translated keyword NUL
    let at = end + 3;
    at = chunk.data.indexOf(0, at) + 1;
    at = chunk.data.indexOf(0, at) + 1;
    return chunk.data.toString('utf8', at);
  }
  return null;
}

// The picture gaikaku-replay --png makes of a key script, as RGB.
export function replayRgb(script) {
  const replay = process.env.GAIKAKU_REPLAY;
  if (!replay) throw new Error('GAIKAKU_REPLAY names no replay program');
  const dir = mkdtempSync(join(tmpdir(), 'gaikaku-web-'));
  const scriptPath = join(dir, 'keys.keys');
  const pngPath = join(dir, 'replay.png');
  writeFileSync(scriptPath, script);
  const run = spawnSync(replay, ['--png', pngPath, scriptPath], { encoding: 'utf8' });
  // 0: the lesson ended; 3: the keys ran out while it waited, as on the page.
  if (run.status !== 0 && run.status !== 3) throw new Error(`gaikaku-replay failed (${run.status}): ${run.stderr}`);
  return decodePng(readFileSync(pngPath)).rgb;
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
export async function withPageOn(engine, options, body, url = null) {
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
