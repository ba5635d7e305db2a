// Debian's Chromium through playwright-core: each page in a context of its
// own, with the viewport, device pixel ratio and touch screen it asks for.
// Chromium's DevTools protocol also lets a test compose with an input
// method and press keypad keys with Num Lock on.
import { existsSync, readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

export const kChromium = process.env.GAIKAKU_CHROMIUM || '/usr/bin/chromium';

// No browser is downloaded: the one that Debian installs is driven, with
// the flags of a machine without a network. extraArgs: more flags, such as
// a device scale factor of the screen.
async function launchBrowser(extraArgs = []) {
  if (!existsSync(kChromium)) {
    throw new Error(`${kChromium} is missing: scripts/install-deps.sh installs Debian's chromium`);
  }
  return chromium.launch({
    executablePath: kChromium,
    headless: true,
    // Playwright adds --no-sandbox when it runs as root.
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
      '--disable-gpu',
      ...extraArgs,
    ],
  });
}

// What the driver can do: compose with an input method, give a page a
// device pixel ratio (any, or whole numbers only), touch and cancel a
// touch, send the repeats of a key held down; and the narrowest viewport
// its window can have, where it has one.
/** @type {import('./index.mjs').EngineCapabilities} */
export const capabilities = {
  compose: true,
  deviceScaleFactor: true,
  touch: true,
  touchCancel: true,
  keyRepeat: true,
};

// screenScale: the device scale factor of the screen the browser runs on,
// a real one; its pages are windows of that screen, resized, never
// emulated (DevTools' emulated factor resamples what the page draws).
/** @returns {Promise<import('./index.mjs').Engine>} */
export async function launch({ screenScale = null } = {}) {
  const browser = await launchBrowser(screenScale ? [`--force-device-scale-factor=${screenScale}`] : []);
  return {
    name: 'chromium',
    can: capabilities,
    /**
     * @param {import('./index.mjs').PageOptions} [options]
     * @returns {Promise<import('./index.mjs').EnginePage>}
     */
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = 1, touch = false } = {}) {
      const context = await browser.newContext({
        viewport: screenScale ? null : { width, height },
        ...(screenScale ? {} : { deviceScaleFactor }),
        hasTouch: touch,
        isMobile: false,
        acceptDownloads: true,
      });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      let cdp = null;
      const devtools = async () => {
        cdp ??= await context.newCDPSession(page);
        return cdp;
      };
      /**
       * @param {string} type
       * @param {number} [x]
       * @param {number} [y]
       */
      const touchEvent = async (type, x, y) =>
        (await devtools()).send('Input.dispatchTouchEvent', {
          type,
          touchPoints: x === undefined ? [] : [{ x, y, id: 1 }],
        });
      return {
        pageErrors: async () => errors,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: 0 }),
        press: (key) => page.keyboard.press(key === ' ' ? 'Space' : key),
        // Playwright's keypad keys are those of Num Lock off; with it on the
        // key comes with its character, as a keyboard sends it.
        async pressKeypad(code, { numLock }) {
          if (!numLock) return page.keyboard.press(code);
          const key = code === 'NumpadDecimal' ? '.' : code.slice(-1);
          const keyCode = code === 'NumpadDecimal' ? 110 : 96 + Number(key);
          for (const type of ['keyDown', 'keyUp']) {
            await (
              await devtools()
            ).send('Input.dispatchKeyEvent', {
              type,
              code,
              key,
              text: type === 'keyDown' ? key : undefined,
              windowsVirtualKeyCode: keyCode,
              location: 3,
            });
          }
        },
        typeText: (text) => page.keyboard.insertText(text),
        // An input method showing text it has not committed yet.
        compose: async (text) =>
          (await devtools()).send('Input.imeSetComposition', {
            text,
            selectionStart: text.length,
            selectionEnd: text.length,
          }),
        click: (selector) => page.click(selector),
        tap: (selector) => page.tap(selector),
        setFiles: (selector, path) => page.setInputFiles(selector, path),
        // Returns the viewport's size: a window of whole device pixels may
        // have no viewport of exactly that size, only one near it.
        async setViewport({ width: w, height: h }) {
          if (!screenScale) {
            await page.setViewportSize({ width: w, height: h });
            return [w, h];
          }
          const cdp = await devtools();
          const { windowId } = await cdp.send('Browser.getWindowForTarget');
          const viewport = () => page.evaluate(() => [innerWidth, innerHeight]);
          await cdp.send('Browser.setWindowBounds', { windowId, bounds: { width: w, height: h } });
          const [innerWidth, innerHeight] = await viewport();
          await cdp.send('Browser.setWindowBounds', {
            windowId,
            bounds: { width: 2 * w - innerWidth, height: 2 * h - innerHeight },
          });
          await page.waitForFunction(
            ([vw, vh]) => Math.abs(innerWidth - vw) <= 4 && Math.abs(innerHeight - vh) <= 4,
            [w, h],
            { timeout: 0 },
          );
          return viewport();
        },
        mouse: {
          move: (x, y) => page.mouse.move(x, y),
          down: () => page.mouse.down(),
          up: () => page.mouse.up(),
        },
        // One finger through DevTools: a touch begun here ends here.
        touch: {
          start: (x, y) => touchEvent('touchStart', x, y),
          move: (x, y) => touchEvent('touchMove', x, y),
          end: () => touchEvent('touchEnd'),
          cancel: () => touchEvent('touchCancel'),
        },
        keyDown: (key) => page.keyboard.down(key),
        keyUp: (key) => page.keyboard.up(key),
        async download(action) {
          const download = page.waitForEvent('download');
          await action();
          const file = await download;
          return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
        },
        // In device pixels.
        screenshot: () => page.screenshot({ scale: 'device' }),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}
