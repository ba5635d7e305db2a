/// <reference path="../page_globals.d.ts" />
// WebKitGTK, the engine nearest to Safari on an iPad: Debian's MiniBrowser
// under WebKitWebDriver on an Xvfb display of its own (webdriver.mjs). One
// window serves every page in turn; a page with another device pixel ratio
// gets a browser of its own, as GTK takes its scale when it starts.
import { chord, downloadThroughPage, kWebDriverKeypad, kWebDriverKeys } from './common.mjs';
import { launchWebKit } from '../webdriver.mjs';

// Scripts that wait for a state may wait as long as the test runner lets them.
const kScriptTimeoutMs = 600000;

async function startSession(deviceScale) {
  // The window may grow beyond the display, which need not hold it.
  const session = await launchWebKit({ deviceScale });
  await session.command('POST', '/timeouts', { script: kScriptTimeoutMs });
  return session;
}

// A page function and its argument as a W3C script body.
const call = (fn) => `return (${fn}).apply(null, arguments);`;

// The page's errors from here on, kept in the page: WebDriver has no event
// for them; and the keys pressed, counted as they reach the page. Run again
// after the page loads anew.
const watchPage = call(() => {
  if (window.gaikakuErrors) return window.gaikakuPageId;
  window.gaikakuErrors = [];
  window.gaikakuKeys = 0;
  window.gaikakuPageId = `${performance.timeOrigin}-${Math.random()}`;
  window.addEventListener('error', (e) => window.gaikakuErrors.push(e.message));
  window.addEventListener('unhandledrejection', (e) => window.gaikakuErrors.push(String(e.reason)));
  window.addEventListener(
    'keydown',
    () => {
      window.gaikakuKeys++;
    },
    true,
  );
  return window.gaikakuPageId;
});

// Polls test(arg) in the page at each animation frame until it holds, then
// answers how many keys have reached the page. WebKitWebDriver may answer
// a key action before the page has the key: given the count of keys sent
// to this page (arguments[1]), the wait also waits for them to arrive, so
// that a state seen before the last key is not taken for the state after.
const waitScript = (fn) => `const test = (${fn}); const arg = arguments[0]; const sent = arguments[1];
  const arrived = () => !sent || window.gaikakuPageId !== sent.page || window.gaikakuKeys >= sent.keys;
  return new Promise((resolve, reject) => {
    const poll = () => {
      try {
        if (arrived() && test(arg)) resolve(window.gaikakuKeys ?? null);
        else requestAnimationFrame(poll);
      } catch (e) {
        reject(e);
      }
    };
    poll();
  });`;

// The keys counted once the page has drawn a frame, by when a key sent
// before has been handled.
const keysAfterFrame = call(() => new Promise((resolve) => requestAnimationFrame(() => resolve(window.gaikakuKeys))));

// Under load WebKitWebDriver now and then answers a key action with an
// unknown error that says nothing (or a script with a result it cannot
// parse) while the browser goes on.
const driverHiccup = (error) => error.w3cError === 'unknown error';
const kHiccupsInARow = 5;

// Runs a script that only asks the page something, again after a hiccup.
// A driver that answers no script any more has lost the browser for every
// page to come.
async function ask(session, script, args = []) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await session.executeScript(script, args);
    } catch (error) {
      if (!driverHiccup(error)) throw error;
      if (attempt === kHiccupsInARow) {
        session.lose(error);
        throw error;
      }
    }
  }
}

// A script cut short because the page it ran in went away (はじめから
// reloads the page): a wait starts again in the new page.
const unloaded = (error) => error.w3cError === 'no such frame' || /unload/.test(error.w3cMessage ?? '');

// Sizes the window so that the page's viewport is width x height. The
// window's frame (MiniBrowser's tool bar) is what the window has beyond the
// viewport; but the page learns of a new window size after the window has
// it, a moment later under load, so a viewport read at once may be the old
// one. Each new window size is therefore followed by a wait until the page
// has it too: until its viewport is the one asked for, or has changed from
// the one the frame was worked out from, the frame then worked out anew.
// A window that does not take the size asked for is a clear failure.
async function setViewportSize(session, { width, height }) {
  const viewport = async () => {
    const [w, h] = await ask(session, 'return [innerWidth, innerHeight]');
    return { width: w, height: h };
  };
  let from = await viewport();
  let rect = await session.command('GET', '/window/rect');
  while (from.width !== width || from.height !== height) {
    const asked = { width: width + rect.width - from.width, height: height + rect.height - from.height };
    rect = await session.setWindowRect(asked);
    if (rect.width !== asked.width || rect.height !== asked.height) {
      throw new Error(
        `MiniBrowser cannot show a viewport of ${width} x ${height}: asked for a window of ` +
          `${asked.width} x ${asked.height}, it took ${rect.width} x ${rect.height}`,
      );
    }
    await ask(session, viewportFollows, [{ outer: rect, from, wanted: { width, height } }, null]);
    from = await viewport();
  }
}

// The page has the window's new size: its outer size is the window's, and
// its viewport is the one wanted or has changed from the one before.
const viewportFollows = waitScript(
  ({ outer, from, wanted }) =>
    window.outerWidth === outer.width &&
    window.outerHeight === outer.height &&
    ((innerWidth === wanted.width && innerHeight === wanted.height) ||
      innerWidth !== from.width ||
      innerHeight !== from.height),
);

// GTK scales a window by whole numbers only; WebKitWebDriver has no touch
// input and no input method, and sends a key held down once; MiniBrowser's
// tool bar keeps its window from being narrower.
/** @type {import('./index.mjs').EngineCapabilities} */
export const capabilities = {
  compose: false,
  deviceScaleFactor: 'integer',
  touch: false,
  touchCancel: false,
  keyRepeat: false,
  narrowestViewport: 450,
};

// screenScale: the whole device scale factor of the screen (GDK_SCALE) for
// every page.
/**
 * @param {{ screenScale?: number }} [options]
 * @returns {Promise<import('./index.mjs').Engine>}
 */
export async function launch({ screenScale = 1 } = {}) {
  // The browser the pages of the screen's scale share. A browser lost
  // fails the test it served, and the next page gets a new one, said on
  // stderr; no step is ever run again on it.
  let shared = await startSession(screenScale);
  const sharedSession = async () => {
    if (shared.lost) {
      process.stderr.write(`# WebKit lost its browser; the next page gets a new one (${shared.lost.message})\n`);
      await shared.close();
      shared = await startSession(screenScale);
    }
    return shared;
  };
  return {
    name: 'webkit',
    can: capabilities,
    /**
     * @param {import('./index.mjs').PageOptions} [options]
     * @returns {Promise<import('./index.mjs').EnginePage>}
     */
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = screenScale } = {}) {
      // A page of another scale has a browser of its own, closed with the
      // page, or here when the page cannot be made.
      const own = deviceScaleFactor === screenScale ? null : await startSession(deviceScaleFactor);
      const session = own ?? (await sharedSession());
      try {
        await setViewportSize(session, { width, height });
      } catch (error) {
        await own?.close();
        throw error;
      }
      const element = (selector) => session.findElement(selector);
      // The keys that had reached the page at the end of the last wait, or
      // null where something may have pressed keys since.
      let known = null;
      // The page loaded last, and the count of keys that page has once the
      // keys sent to it have all arrived (null before any).
      let pageId = null;
      let sent = null;
      const watch = async () => {
        pageId = await ask(session, watchPage);
        sent = null;
      };
      // Presses keys together. When the driver fails the action, the count
      // of keys in the page says whether they arrived: sent again only if
      // none did, so that a key is never typed twice.
      const keys = async (values) => {
        const before = known ?? (await ask(session, keysAfterFrame));
        known = null;
        const actions = [
          {
            type: 'key',
            id: 'keyboard',
            actions: [
              ...values.map((value) => ({ type: 'keyDown', value })),
              ...[...values].reverse().map((value) => ({ type: 'keyUp', value })),
            ],
          },
        ];
        sent = { page: pageId, keys: before + values.length };
        try {
          await session.performActions(actions);
        } catch (error) {
          if (!driverHiccup(error)) throw error;
          await session.releaseActions();
          const arrived = (await ask(session, keysAfterFrame)) - before;
          if (arrived === values.length) return;
          if (arrived !== 0) throw error;
          await session.performActions(actions);
        }
      };
      const self = {
        pageErrors: () => session.executeScript('return window.gaikakuErrors || []'),
        async goto(url) {
          known = null;
          await session.navigate(url);
          await watch();
        },
        async reload() {
          known = null;
          await session.command('POST', '/refresh', {});
          await watch();
        },
        evaluate: (fn, arg) => {
          known = null;
          return session.executeScript(call(fn), [arg ?? null]);
        },
        // A wait is only a question: after a page that went away, or an
        // answer the driver could not read, it is asked again.
        async waitFor(fn, arg) {
          for (;;) {
            try {
              known = await ask(session, waitScript(fn), [arg ?? null, sent]);
              return;
            } catch (error) {
              if (!unloaded(error)) throw error;
            }
            await watch();
          }
        },
        press(name) {
          const { modifiers, key } = chord(name);
          return keys([...modifiers, key].map((k) => kWebDriverKeys[k] ?? k));
        },
        pressKeypad: (code, { numLock }) => keys([kWebDriverKeypad[numLock ? 'on' : 'off'][code]]),
        // Element Send Keys to the focused field: the text as committed.
        async typeText(text) {
          known = null;
          const active = await session.command('GET', '/element/active');
          await session.sendKeysToElement(active, text);
        },
        click: async (selector) => {
          known = null;
          await session.click(await element(selector));
        },
        async tap(selector) {
          known = null;
          const origin = await element(selector);
          await session.performActions([
            {
              type: 'pointer',
              id: 'mouse',
              parameters: { pointerType: 'mouse' },
              actions: [
                { type: 'pointerMove', origin, x: 0, y: 0 },
                { type: 'pointerDown', button: 0 },
                { type: 'pointerUp', button: 0 },
              ],
            },
          ]);
        },
        // Several files go as their paths on lines of their own.
        setFiles: async (selector, paths) =>
          session.sendKeysToElement(await element(selector), [paths].flat().join('\n')),
        async setViewport(size) {
          await setViewportSize(session, size);
          return [size.width, size.height];
        },
        // The mouse as one W3C pointer source, whose button stays down from
        // one action to the next until it is let go.
        mouse: {
          move: (x, y) =>
            session.performActions([
              {
                type: 'pointer',
                id: 'mouse',
                parameters: { pointerType: 'mouse' },
                actions: [{ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y) }],
              },
            ]),
          down: () =>
            session.performActions([
              {
                type: 'pointer',
                id: 'mouse',
                parameters: { pointerType: 'mouse' },
                actions: [{ type: 'pointerDown', button: 0 }],
              },
            ]),
          up: () =>
            session.performActions([
              {
                type: 'pointer',
                id: 'mouse',
                parameters: { pointerType: 'mouse' },
                actions: [{ type: 'pointerUp', button: 0 }],
              },
            ]),
        },
        touch: null,
        keyDown: (key) =>
          session.performActions([
            { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: kWebDriverKeys[key] ?? key }] },
          ]),
        keyUp: (key) =>
          session.performActions([
            { type: 'key', id: 'keyboard', actions: [{ type: 'keyUp', value: kWebDriverKeys[key] ?? key }] },
          ]),
        download: (action) => downloadThroughPage(self, action),
        screenshot: () => session.screenshot(),
        async close() {
          if (own) {
            await own.close();
            return;
          }
          // A lost browser has failed its test already; the next page
          // replaces it.
          if (session.lost) return;
          // The window is the next page's too: what this page kept for its
          // tab (the run a reload brings back) goes with it.
          await ask(session, 'try { sessionStorage.clear(); } catch (e) {}');
          await session.navigate('about:blank');
        },
      };
      return self;
    },
    close: () => shared.close(),
  };
}
