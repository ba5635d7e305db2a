/// <reference path="../page_globals.d.ts" />
// WebKitGTK, the engine nearest to Safari on an iPad: Debian's MiniBrowser
// under WebKitWebDriver on an Xvfb display of its own (webdriver.mjs). One
// window serves every page in turn; a page with another device pixel ratio
// gets a browser of its own, as GTK takes its scale when it starts.
import { chord, downloadThroughPage, kWebDriverKeypad, kWebDriverKeys } from './common.mjs';
import { launchWebKit } from '../webdriver.mjs';
import {
  ask,
  call,
  driverHiccup,
  keysAfterFrame,
  kPageLeft,
  unloaded,
  waitScript,
  watchPage,
} from './webkit_page_scripts.mjs';

// Scripts that wait for a state may wait as long as the test runner lets them.
const kScriptTimeoutMs = 600000;

async function startSession(deviceScale) {
  // The window may grow beyond the display, which need not hold it.
  const session = await launchWebKit({ deviceScale });
  await session.command('POST', '/timeouts', { script: kScriptTimeoutMs });
  return session;
}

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

/**
 * One page's hold on its browser: the session that drives it (the shared
 * one, or own, a browser of the page's own scale), what is known of the
 * keys that reached it, and which page of the window loaded last.
 * @typedef {object} WebKitTab
 * @property {import('../webdriver.mjs').Session} session
 * @property {import('../webdriver.mjs').Session | null} own
 * @property {number | null} known the keys that had reached the page at the
 *   end of the last wait, or null where something may have pressed keys since
 * @property {string | null} pageId the page loaded last
 * @property {{ page: string | null, keys: number } | null} sent the count of
 *   keys that page has once the keys sent to it have all arrived (null before any)
 */

// The page's errors and keys watched anew, after the page loaded.
async function watch(tab) {
  tab.pageId = await ask(tab.session, watchPage);
  tab.sent = null;
}

// One Perform Actions of the keyboard: the keys down in turn, then up in
// the reverse order.
const keyChord = (values) => [
  {
    type: 'key',
    id: 'keyboard',
    actions: [
      ...values.map((value) => ({ type: 'keyDown', value })),
      ...[...values].reverse().map((value) => ({ type: 'keyUp', value })),
    ],
  },
];

// Presses keys together. When the driver fails the action, the count of
// keys in the page says whether they arrived: sent again only if none did,
// so that a key is never typed twice.
async function pressKeys(tab, values) {
  const { session } = tab;
  const before = tab.known ?? (await ask(session, keysAfterFrame));
  tab.known = null;
  const actions = keyChord(values);
  tab.sent = { page: tab.pageId, keys: before + values.length };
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
}

// A wait is only a question: after a page that went away or was put away
// for back and forward, or an answer the driver could not read, it is asked
// again, of the page shown now.
async function waitUntil(tab, fn, arg) {
  for (;;) {
    try {
      const answer = await ask(tab.session, waitScript(fn), [arg ?? null, tab.sent]);
      if (answer !== kPageLeft) {
        tab.known = answer;
        return;
      }
    } catch (error) {
      if (!unloaded(error)) throw error;
    }
    await watch(tab);
  }
}

// Opens a page (navigate) or loads it anew, then watches it.
async function load(tab, how) {
  tab.known = null;
  await how();
  await watch(tab);
}

// An action that may press keys the count in the page has not seen.
async function unknownKeys(tab, action) {
  tab.known = null;
  return action();
}

// One pointer action of the mouse, a W3C pointer source whose button stays
// down from one action to the next until it is let go.
const mouseAction = (session, ...actions) =>
  session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);

// A key down or up on its own, held from one action to the next.
const keyAction = (session, type, key) =>
  session.performActions([{ type: 'key', id: 'keyboard', actions: [{ type, value: kWebDriverKeys[key] ?? key }] }]);

// A click of the mouse on the element's middle, as a tap stands for one.
const tap = async (session, selector) =>
  mouseAction(
    session,
    { type: 'pointerMove', origin: await session.findElement(selector), x: 0, y: 0 },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  );

// Element Send Keys to the focused field: the text as committed.
async function typeText(session, text) {
  const active = await session.command('GET', '/element/active');
  await session.sendKeysToElement(active, text);
}

// Several files go as their paths on lines of their own.
const setFiles = async (session, selector, paths) =>
  session.sendKeysToElement(await session.findElement(selector), [paths].flat().join('\n'));

// A page of its own scale closes its browser. A lost browser has failed its
// test already; the next page replaces it. Else the window is the next
// page's too: what this page kept for its tab (the run a reload brings
// back) goes with it.
async function closePage({ session, own }) {
  if (own) return own.close();
  if (session.lost) return undefined;
  await ask(session, 'try { sessionStorage.clear(); } catch (e) {}');
  return session.navigate('about:blank');
}

/**
 * The page interface on the window of tab's session.
 * @param {WebKitTab} tab
 * @returns {import('./index.mjs').EnginePage}
 */
function webkitPage(tab) {
  const { session } = tab;
  const self = {
    pageErrors: () => session.executeScript('return window.gaikakuErrors || []'),
    goto: (url) => load(tab, () => session.navigate(url)),
    reload: () => load(tab, () => session.command('POST', '/refresh', {})),
    evaluate: (fn, arg) => unknownKeys(tab, () => session.executeScript(call(fn), [arg ?? null])),
    waitFor: (fn, arg) => waitUntil(tab, fn, arg),
    press(name) {
      const { modifiers, key } = chord(name);
      return pressKeys(
        tab,
        [...modifiers, key].map((k) => kWebDriverKeys[k] ?? k),
      );
    },
    pressKeypad: (code, { numLock }) => pressKeys(tab, [kWebDriverKeypad[numLock ? 'on' : 'off'][code]]),
    typeText: (text) => unknownKeys(tab, () => typeText(session, text)),
    click: (selector) => unknownKeys(tab, async () => session.click(await session.findElement(selector))),
    tap: (selector) => unknownKeys(tab, () => tap(session, selector)),
    setFiles: (selector, paths) => setFiles(session, selector, paths),
    async setViewport(size) {
      await setViewportSize(session, size);
      return [size.width, size.height];
    },
    mouse: {
      move: (x, y) =>
        mouseAction(session, { type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y) }),
      down: () => mouseAction(session, { type: 'pointerDown', button: 0 }),
      up: () => mouseAction(session, { type: 'pointerUp', button: 0 }),
    },
    touch: null,
    keyDown: (key) => keyAction(session, 'keyDown', key),
    keyUp: (key) => keyAction(session, 'keyUp', key),
    download: (action) => downloadThroughPage(self, action),
    screenshot: () => session.screenshot(),
    close: () => closePage(tab),
  };
  return self;
}

// The browser the pages of the screen's scale share. A browser lost fails
// the test it served, and the next page gets a new one, said on stderr; no
// step is ever run again on it.
async function sharedBrowser(screenScale) {
  let shared = await startSession(screenScale);
  return {
    async session() {
      if (shared.lost) {
        process.stderr.write(`# WebKit lost its browser; the next page gets a new one (${shared.lost.message})\n`);
        await shared.close();
        shared = await startSession(screenScale);
      }
      return shared;
    },
    close: () => shared.close(),
  };
}

// A page of another scale has a browser of its own, closed with the page,
// or here when the page cannot be made.
async function newPage(browser, screenScale, { width = 1400, height = 1000, deviceScaleFactor = screenScale }) {
  const own = deviceScaleFactor === screenScale ? null : await startSession(deviceScaleFactor);
  const session = own ?? (await browser.session());
  try {
    await setViewportSize(session, { width, height });
  } catch (error) {
    await own?.close();
    throw error;
  }
  return webkitPage({ session, own, known: null, pageId: null, sent: null });
}

// screenScale: the whole device scale factor of the screen (GDK_SCALE) for
// every page.
/**
 * @param {import('./index.mjs').LaunchOptions} [options]
 * @returns {Promise<import('./index.mjs').Engine>}
 */
export async function launch({ screenScale = 1 } = {}) {
  const browser = await sharedBrowser(screenScale);
  return {
    name: 'webkit',
    can: capabilities,
    newPage: (options = {}) => newPage(browser, screenScale, options),
    close: () => browser.close(),
  };
}
