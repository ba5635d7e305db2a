// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, headless:
// each page in a browser context of its own, sized and scaled as it asks.
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

import { chord, downloadThroughPage, kWebDriverKeypad, kWebDriverKeys } from './common.mjs';

/** @typedef {import('./index.mjs').EnginePage} EnginePage */
/** @typedef {import('puppeteer-core').Page} Page */
/** @typedef {import('puppeteer-core').Browser} Browser */

export const kFirefox = process.env.GAIKAKU_FIREFOX || '/usr/bin/firefox-esr';

// What the driver can do: compose with an input method, give a page a
// device pixel ratio (any, or whole numbers only), touch and cancel a
// touch, send the repeats of a key held down; and the narrowest viewport
// its window can have, where it has one.
/** @type {import('./index.mjs').EngineCapabilities} */
export const capabilities = {
  compose: false,
  deviceScaleFactor: true,
  touch: true,
  touchCancel: false,
  keyRepeat: true,
};

// Firefox emulates no touch screen over WebDriver BiDi: a browser whose
// pointer is coarse, with touch events, stands for one. Its preferences
// hold for the whole browser, so touch pages get a browser of their own.
const kTouchPrefs = {
  'ui.primaryPointerCapabilities': 1,
  'ui.allPointerCapabilities': 1,
  'dom.w3c_touch_events.enabled': 1,
};

const startFirefox = (prefs = {}) =>
  puppeteer.launch({
    browser: 'firefox',
    executablePath: kFirefox,
    headless: true,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0, ...prefs },
  });

// A key by its KeyboardEvent.key name with its modifiers ("Control+S"),
// the modifiers held around it.
async function press(page, name) {
  const { modifiers, key } = chord(name);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key === 'NumpadEnter' ? kWebDriverKeys.NumpadEnter : key);
  for (const m of modifiers.reverse()) await page.keyboard.up(m);
}

// Committed text, inserted into the focused field as an input method
// commits it.
async function typeText(page, text) {
  for (const ch of text) await page.keyboard.sendCharacter(ch);
}

async function tap(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

const setFiles = async (page, selector, paths) => (await page.$(selector)).uploadFile(...[paths].flat());

// One finger; WebDriver BiDi has no way to cancel a touch.
const touchOf = (page) => ({
  start: (x, y) => page.touchscreen.touchStart(x, y),
  move: (x, y) => page.touchscreen.touchMove(x, y),
  end: () => page.touchscreen.touchEnd(),
});

// The margins of a printed page, as the print dialog's own.
const kPrintMargin = { top: '10mm', right: '10mm', bottom: '10mm', left: '10mm' };

/**
 * The page interface on one puppeteer page of its own browser context,
 * whose viewport (size, ratio and touch) it keeps to change its size alone.
 * @param {import('puppeteer-core').BrowserContext} context
 * @param {Page} page
 * @param {import('puppeteer-core').Viewport} viewport
 * @returns {EnginePage}
 */
function firefoxPage(context, page, viewport) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(/** @type {Error} */ (e).message));
  // A reload over a figure under way asks first, as the page wants;
  // the student's answer is to leave.
  page.on('dialog', (dialog) => (dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss()));
  const self = {
    pageErrors: async () => errors,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitFor: (fn, arg) => page.waitForFunction(fn, { timeout: 0 }, arg),
    press: (name) => press(page, name),
    pressKeypad: (code, { numLock }) => page.keyboard.press(kWebDriverKeypad[numLock ? 'on' : 'off'][code]),
    typeText: (text) => typeText(page, text),
    click: (selector) => page.click(selector),
    tap: (selector) => tap(page, selector),
    setFiles: (selector, paths) => setFiles(page, selector, paths),
    async setViewport(size) {
      viewport = { ...viewport, ...size };
      await page.setViewport(viewport);
      return [size.width, size.height];
    },
    mouse: {
      move: (x, y) => page.mouse.move(x, y),
      down: () => page.mouse.down(),
      up: () => page.mouse.up(),
    },
    touch: touchOf(page),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    download: (action) => downloadThroughPage(self, action),
    // Puppeteer's bytes as the Buffer the other drivers answer.
    screenshot: async () => Buffer.from(await page.screenshot()),
    // The page printed on landscape A4 (WebDriver BiDi's browsingContext.print).
    pdf: async () => Buffer.from(await page.pdf({ format: 'A4', landscape: true, margin: kPrintMargin })),
    close: () => context.close(),
  };
  return self;
}

// The two browsers of a launch: the one every page shares, and the one of
// touch pages, started for the first of them.
function browsers(scalePrefs, browser) {
  let touchBrowser = null;
  return {
    for: (touch) => (touch ? (touchBrowser ??= startFirefox({ ...scalePrefs, ...kTouchPrefs })) : browser),
    async close() {
      await browser.close();
      await (await touchBrowser)?.close();
    },
  };
}

// A page in a browser context of its own, in front: a tab behind another
// loses the focus, and with it a key held on the page.
async function newPage(started, screenScale, { width = 1400, height = 1000, deviceScaleFactor = 1, touch = false }) {
  const context = await (await started.for(touch)).createBrowserContext();
  const page = await context.newPage();
  await page.bringToFront();
  const viewport = { width, height, deviceScaleFactor: screenScale ? undefined : deviceScaleFactor, hasTouch: touch };
  await page.setViewport(viewport);
  return firefoxPage(context, page, viewport);
}

// screenScale: the device scale factor of the screen, a real one (Firefox
// lays its pages out at layout.css.devPixelsPerPx device pixels a CSS
// pixel), in place of an emulated one a page asks for.
/**
 * @param {import('./index.mjs').LaunchOptions} [options]
 * @returns {Promise<import('./index.mjs').Engine>}
 */
export async function launch({ screenScale = null } = {}) {
  if (!existsSync(kFirefox)) {
    throw new Error(`${kFirefox} is missing: scripts/install-deps.sh installs Debian's firefox-esr`);
  }
  const scalePrefs = screenScale ? { 'layout.css.devPixelsPerPx': String(screenScale) } : {};
  const started = browsers(scalePrefs, await startFirefox(scalePrefs));
  return {
    name: 'firefox',
    can: capabilities,
    newPage: (options = {}) => newPage(started, screenScale, options),
    close: () => started.close(),
  };
}
