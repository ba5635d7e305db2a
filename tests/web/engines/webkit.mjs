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

// The page's errors from here on, kept in the page: WebDriver has no event
// for them. Run again after the page loads anew.
const watchErrors = call(() => {
  if (window.gaikakuErrors) return;
  window.gaikakuErrors = [];
  window.addEventListener('error', (e) => window.gaikakuErrors.push(e.message));
  window.addEventListener('unhandledrejection', (e) => window.gaikakuErrors.push(String(e.reason)));
});

// Polls test(arg) in the page at each animation frame until it holds.
const waitScript = (fn) => `const test = (${fn}); const arg = arguments[0];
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
  });`;

// A script cut short because the page it ran in went away (はじめから
// reloads the page): a wait starts again in the new page.
const unloaded = (error) => error.w3cError === 'no such frame' || /unload/.test(error.w3cMessage ?? '');

// Sizes the window so that the page's viewport is width x height. The
// window's frame (MiniBrowser's tool bar) is what the window has beyond the
// viewport once the window has the size it was given.
async function setViewportSize(session, { width, height }) {
  let frame = { width: 0, height: 0 };
  for (let attempt = 0; attempt < 3; attempt++) {
    const rect = await session.setWindowRect({ width: width + frame.width, height: height + frame.height });
    await session.executeScript(waitScript((r) => window.outerWidth === r.width && window.outerHeight === r.height),
      [{ width: rect.width, height: rect.height }]);
    const [innerWidth, innerHeight] = await session.executeScript('return [innerWidth, innerHeight]');
    if (innerWidth === width && innerHeight === height) return;
    frame = { width: rect.width - innerWidth, height: rect.height - innerHeight };
  }
  throw new Error(`MiniBrowser cannot show a viewport of ${width} x ${height}`);
}

// GTK scales a window by whole numbers only; WebKitWebDriver has no touch
// input and no input method.
export const capabilities = { compose: false, deviceScaleFactor: 'integer', touch: false };

export async function launch() {
  const shared = await startSession(1);
  return {
    name: 'webkit',
    can: capabilities,
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = 1 } = {}) {
      const own = deviceScaleFactor === 1 ? null : await startSession(deviceScaleFactor);
      const session = own ?? shared;
      await setViewportSize(session, { width, height });
      const element = (selector) => session.findElement(selector);
      const keys = async (values) => session.performActions([{ type: 'key', id: 'keyboard', actions: [
        ...values.map((value) => ({ type: 'keyDown', value })),
        ...values.reverse().map((value) => ({ type: 'keyUp', value }))] }]);
      const self = {
        pageErrors: () => session.executeScript('return window.gaikakuErrors || []'),
        async goto(url) {
          await session.navigate(url);
          await session.executeScript(watchErrors);
        },
        evaluate: (fn, arg) => session.executeScript(call(fn), [arg ?? null]),
        async waitFor(fn, arg) {
          for (;;) {
            try {
              return await session.executeScript(waitScript(fn), [arg ?? null]);
            } catch (error) {
              if (!unloaded(error)) throw error;
            }
            await session.executeScript(watchErrors);
          }
        },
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
        setViewport: (size) => setViewportSize(session, size),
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
