// WebKitGTK, the engine nearest to Safari on an iPad: Debian's MiniBrowser
// under WebKitWebDriver on an Xvfb display of its own (webdriver.mjs). One
// window serves every page in turn; a page with another device pixel ratio
// gets a browser of its own, as GTK takes its scale when it starts.
import { chord, downloadThroughPage, kWebDriverKeypad, kWebDriverKeys } from './common.mjs';
import { launchWebKit } from '../webdriver.mjs';

// The largest viewport a test asks for: the display is made to hold it.
const kLargest = { width: 3000, height: 2000 };
// Scripts that wait for a state may wait as long as the test runner lets them.
const kScriptTimeoutMs = 600000;

async function startSession(deviceScale) {
  const session = await launchWebKit({ ...kLargest, deviceScale });
  await session.command('POST', '/timeouts', { script: kScriptTimeoutMs });
  return session;
}

// A page function and its argument as a W3C script body.
const call = (fn) => `return (${fn}).apply(null, arguments);`;

// GTK scales a window by whole numbers only; WebKitWebDriver has no touch
// input and no input method.
export const capabilities = { compose: false, deviceScaleFactor: 'integer', touch: false, fullScreen: true, pageErrorsFromStart: false };

export async function launch() {
  const shared = await startSession(1);
  return {
    name: 'webkit',
    can: capabilities,
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = 1 } = {}) {
      const own = deviceScaleFactor === 1 ? null : await startSession(deviceScaleFactor);
      const session = own ?? shared;
      await session.setViewportSize({ width, height });
      const element = (selector) => session.findElement(selector);
      const keys = async (values) => session.performActions([{ type: 'key', id: 'keyboard', actions: [
        ...values.map((value) => ({ type: 'keyDown', value })),
        ...values.reverse().map((value) => ({ type: 'keyUp', value }))] }]);
      const self = {
        pageErrors: () => session.executeScript('return window.gaikakuErrors || []'),
        async goto(url) {
          await session.navigate(url);
          // Errors from here on: WebDriver has no event for them.
          await session.executeScript(call(() => {
            window.gaikakuErrors = [];
            window.addEventListener('error', (e) => window.gaikakuErrors.push(e.message));
            window.addEventListener('unhandledrejection', (e) => window.gaikakuErrors.push(String(e.reason)));
          }));
        },
        evaluate: (fn, arg) => session.executeScript(call(fn), [arg ?? null]),
        waitFor: (fn, arg) => session.executeScript(`const test = (${fn}); const arg = arguments[0];
          return new Promise((resolve, reject) => {
            const poll = () => {
              try {
                if (test(arg)) resolve(true);
                else requestAnimationFrame(poll);
              } catch (e) {
                reject(e);
              }
            };
            poll();
          });`, [arg ?? null]),
        press(name) {
          const { modifiers, key } = chord(name);
          return keys([...modifiers, key].map((k) => kWebDriverKeys[k] ?? k));
        },
        pressKeypad: (code, { numLock }) => keys([kWebDriverKeypad[numLock ? 'on' : 'off'][code]]),
        // Element Send Keys to the focused field: the text as committed.
        async typeText(text) {
          const active = await session.command('GET', '/element/active');
          await session.sendKeysToElement(active, text);
        },
        click: async (selector) => session.click(await element(selector)),
        async tap(selector) {
          const origin = await element(selector);
          await session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerMove', origin, x: 0, y: 0 }, { type: 'pointerDown', button: 0 },
              { type: 'pointerUp', button: 0 }] }]);
        },
        setFiles: async (selector, path) => session.sendKeysToElement(await element(selector), path),
        setViewport: (size) => session.setViewportSize(size),
        download: (action) => downloadThroughPage(self, action),
        screenshot: () => session.screenshot(),
        async close() {
          if (own) await own.close();
          else await session.navigate('about:blank');
        },
      };
      return self;
    },
    close: () => shared.close(),
  };
}
