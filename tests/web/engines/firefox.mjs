// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, headless:
// each page in a browser context of its own, sized and scaled as it asks.
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

import { chord, downloadThroughPage, kWebDriverKeypad, kWebDriverKeys } from './common.mjs';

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

// screenScale: the device scale factor of the screen, a real one (Firefox
// lays its pages out at layout.css.devPixelsPerPx device pixels a CSS
// pixel), in place of an emulated one a page asks for.
/** @returns {Promise<import('./index.mjs').Engine>} */
export async function launch({ screenScale = null } = {}) {
  if (!existsSync(kFirefox)) {
    throw new Error(`${kFirefox} is missing: scripts/install-deps.sh installs Debian's firefox-esr`);
  }
  const scalePrefs = screenScale ? { 'layout.css.devPixelsPerPx': String(screenScale) } : {};
  const browser = await startFirefox(scalePrefs);
  let touchBrowser = null;
  return {
    name: 'firefox',
    can: capabilities,
    /**
     * @param {import('./index.mjs').PageOptions} [options]
     * @returns {Promise<import('./index.mjs').EnginePage>}
     */
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = 1, touch = false } = {}) {
      if (touch) touchBrowser ??= startFirefox({ ...scalePrefs, ...kTouchPrefs });
      const context = await (touch ? await touchBrowser : browser).createBrowserContext();
      const page = await context.newPage();
      // The new tab in front: a tab behind another loses the focus, and with
      // it a key held on the page.
      await page.bringToFront();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // A reload over a figure under way asks first, as the page wants;
      // the student's answer is to leave.
      page.on('dialog', (dialog) => (dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss()));
      let viewport = { width, height, deviceScaleFactor: screenScale ? undefined : deviceScaleFactor, hasTouch: touch };
      await page.setViewport(viewport);
      const self = {
        pageErrors: async () => errors,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, { timeout: 0 }, arg),
        async press(name) {
          const { modifiers, key } = chord(name);
          for (const m of modifiers) await page.keyboard.down(m);
          await page.keyboard.press(key === 'NumpadEnter' ? kWebDriverKeys.NumpadEnter : key);
          for (const m of modifiers.reverse()) await page.keyboard.up(m);
        },
        pressKeypad: (code, { numLock }) => page.keyboard.press(kWebDriverKeypad[numLock ? 'on' : 'off'][code]),
        // Committed text, inserted into the focused field as an input method
        // commits it.
        async typeText(text) {
          for (const ch of text) await page.keyboard.sendCharacter(ch);
        },
        click: (selector) => page.click(selector),
        async tap(selector) {
          const box = await (await page.$(selector)).boundingBox();
          await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        },
        setFiles: async (selector, paths) => (await page.$(selector)).uploadFile(...[paths].flat()),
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
        // One finger; WebDriver BiDi has no way to cancel a touch.
        touch: {
          start: (x, y) => page.touchscreen.touchStart(x, y),
          move: (x, y) => page.touchscreen.touchMove(x, y),
          end: () => page.touchscreen.touchEnd(),
        },
        keyDown: (key) => page.keyboard.down(key),
        keyUp: (key) => page.keyboard.up(key),
        download: (action) => downloadThroughPage(self, action),
        screenshot: () => page.screenshot(),
        close: () => context.close(),
      };
      return self;
    },
    async close() {
      await browser.close();
      await (await touchBrowser)?.close();
    },
  };
}
