// Debian's Chromium through playwright-core: each page in a context of its
// own, with the viewport, device pixel ratio and touch screen it asks for.
// Chromium's DevTools protocol also lets a test compose with an input
// method and press keypad keys with Num Lock on.
import { readFileSync } from 'node:fs';

import { launchBrowser } from '../browser.mjs';

// What the driver can do: compose with an input method, give a page a
// device pixel ratio (any, or whole numbers only), touch.
export const capabilities = { compose: true, deviceScaleFactor: true, touch: true };

export async function launch() {
  const browser = await launchBrowser();
  return {
    name: 'chromium',
    can: capabilities,
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = 1, touch = false } = {}) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor, hasTouch: touch,
        isMobile: false, acceptDownloads: true });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      let cdp = null;
      const devtools = async () => {
        cdp ??= await context.newCDPSession(page);
        return cdp;
      };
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
            await (await devtools()).send('Input.dispatchKeyEvent', { type, code, key,
              text: type === 'keyDown' ? key : undefined, windowsVirtualKeyCode: keyCode, location: 3 });
          }
        },
        typeText: (text) => page.keyboard.insertText(text),
        // An input method showing text it has not committed yet.
        compose: async (text) => (await devtools()).send('Input.imeSetComposition',
          { text, selectionStart: text.length, selectionEnd: text.length }),
        click: (selector) => page.click(selector),
        tap: (selector) => page.tap(selector),
        setFiles: (selector, path) => page.setInputFiles(selector, path),
        async setViewport({ width: w, height: h }) {
          await page.setViewportSize({ width: w, height: h });
        },
        async download(action) {
          const download = page.waitForEvent('download');
          await action();
          const file = await download;
          return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
        },
        screenshot: () => page.screenshot(),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}
