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
  window.addEventListener('keydown', () => {
    window.gaikakuKeys++;
  }, true);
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
async function ask(session, script, args = []) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await session.executeScript(script, args);
    } catch (error) {
      if (!driverHiccup(error) || attempt === kHiccupsInARow) throw error;
    }
  }
}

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
// input and no input method, and sends a key held down once; MiniBrowser's
// tool bar keeps its window from being narrower.
export const capabilities = {
  compose: false, deviceScaleFactor: 'integer', touch: false, touchCancel: false, keyRepeat: false, narrowestViewport: 450,
};

// WebKitGTK now and then loses its web process between two pages under load
// ("page crash or hang"), and WebKitWebDriver ends the session with it.
const sessionLost = (error) => error.w3cError === 'invalid session id';
// Now and then under load a session answers every script from some point
// on with a result it "could not parse": its browser is of no more use.
const scriptsLost = (error) => /Could not parse script result/.test(error.w3cMessage ?? '');
const browserLost = (error) => sessionLost(error) || scriptsLost(error);

// screenScale: the whole device scale factor of the screen (GDK_SCALE) for
// every page.
export async function launch({ screenScale = 1 } = {}) {
  let shared = await startSession(screenScale);
  // A new browser in place of one that lost its page between two tests:
  // said on stderr, never silently.
  const replaceShared = async (error) => {
    process.stderr.write(`WebKit lost its browser (${error.message}); a new browser takes over\n`);
    await shared.close();
    shared = await startSession(screenScale);
    return shared;
  };
  return {
    name: 'webkit',
    can: capabilities,
    async newPage({ width = 1400, height = 1000, deviceScaleFactor = screenScale } = {}) {
      const own = deviceScaleFactor === screenScale ? null : await startSession(deviceScaleFactor);
      let session = own ?? shared;
      try {
        await setViewportSize(session, { width, height });
      } catch (error) {
        if (own || !sessionLost(error)) throw error;
        session = await replaceShared(error);
        await setViewportSize(session, { width, height });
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
        const actions = [{ type: 'key', id: 'keyboard', actions: [
          ...values.map((value) => ({ type: 'keyDown', value })),
          ...[...values].reverse().map((value) => ({ type: 'keyUp', value }))] }];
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
        // Loading the page starts each test, so a browser lost as the last
        // page went away is replaced without a step of the test undone.
        async goto(url) {
          known = null;
          try {
            await session.navigate(url);
          } catch (error) {
            if (own || !sessionLost(error)) throw error;
            session = await replaceShared(error);
            await setViewportSize(session, { width, height });
            await session.navigate(url);
          }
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
          await session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerMove', origin, x: 0, y: 0 }, { type: 'pointerDown', button: 0 },
              { type: 'pointerUp', button: 0 }] }]);
        },
        // Several files go as their paths on lines of their own.
        setFiles: async (selector, paths) => session.sendKeysToElement(await element(selector), [paths].flat().join('\n')),
        async setViewport(size) {
          await setViewportSize(session, size);
          return [size.width, size.height];
        },
        // The mouse as one W3C pointer source, whose button stays down from
        // one action to the next until it is let go.
        mouse: {
          move: (x, y) => session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y) }] }]),
          down: () => session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerDown', button: 0 }] }]),
          up: () => session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerUp', button: 0 }] }]),
        },
        touch: null,
        keyDown: (key) => session.performActions([{ type: 'key', id: 'keyboard',
          actions: [{ type: 'keyDown', value: kWebDriverKeys[key] ?? key }] }]),
        keyUp: (key) => session.performActions([{ type: 'key', id: 'keyboard',
          actions: [{ type: 'keyUp', value: kWebDriverKeys[key] ?? key }] }]),
        download: (action) => downloadThroughPage(self, action),
        screenshot: () => session.screenshot(),
        async close() {
          if (own) await own.close();
          else {
            try {
              // The window is the next page's too: what this page kept for
              // its tab (the run a reload brings back) goes with it.
              await ask(session, 'try { sessionStorage.clear(); } catch (e) {}');
              await session.navigate('about:blank');
            } catch (error) {
              if (!browserLost(error)) throw error;
              await replaceShared(error);
            }
          }
        },
      };
      return self;
    },
    // A browser lost in the middle of a test: a new one takes over, and the
    // caller runs the test again from its start (no key is typed twice
    // into one page). Says whether it did.
    async recover(error) {
      if (!browserLost(error)) return false;
      await replaceShared(error);
      return true;
    },
    close: () => shared.close(),
  };
}
