/// <reference path="../page_globals.d.ts" />
// What the WebKit driver asks the page, and how: WebKitWebDriver has no
// events, so the page's errors and the keys that reach it are kept in the
// page, and every wait for a state is a script that polls for it; a script
// that only asks is asked again after the driver's hiccups.

// A page function and its argument as a W3C script body.
export const call = (fn) => `return (${fn}).apply(null, arguments);`;

// The page's errors from here on, kept in the page: WebDriver has no event
// for them; and the keys pressed, counted as they reach the page. Run again
// after the page loads anew.
export const watchPage = call(() => {
  if (window.gaikakuErrors) return window.gaikakuPageId;
  window.gaikakuErrors = [];
  window.gaikakuKeys = 0;
  window.gaikakuPageId = `${performance.timeOrigin}-${Math.random()}`;
  window.addEventListener('error', (e) => window.gaikakuErrors.push(e.message));
  window.addEventListener('unhandledrejection', (e) => window.gaikakuErrors.push(String(e.reason)));
  // Whether the page has been put away (left for another, maybe kept for
  // back and forward) since it was last shown.
  window.addEventListener('pagehide', () => {
    window.gaikakuLeft = true;
  });
  window.addEventListener('pageshow', () => {
    window.gaikakuLeft = false;
  });
  window.addEventListener(
    'keydown',
    () => {
      window.gaikakuKeys++;
    },
    true,
  );
  return window.gaikakuPageId;
});

// What a wait answers when its page was put away before the state came: a
// page kept for back and forward draws no more frames, and a script still
// waiting in it would never answer. The wait is then asked again of the
// page shown next.
export const kPageLeft = 'gaikaku-page-left';

// How long a wait's next look at the page waits for an animation frame
// before it looks without one. Frames are what a wait follows, so that the
// state it sees has been drawn; but a page that draws none for a while
// (WebKit stops them for a page it takes for hidden, and a page's drawing
// can fall behind on a loaded machine) must not leave a wait asking
// nothing for ever. The figure only sets how often such a page is looked
// at: no step passes or fails by it.
const kFrameOrTimerMs = 100;

// Runs look() at the page's next animation frame, or after kFrameOrTimerMs
// if no frame comes first, once either way; what came is counted in
// window.gaikakuLooks, which a wait that gets no answer reports.
const nextLook = `const nextLook = (look) => {
    const looks = (window.gaikakuLooks ??= { frames: 0, timers: 0 });
    let frame = 0;
    let timer = 0;
    const once = (how) => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      looks[how]++;
      look();
    };
    frame = requestAnimationFrame(() => once('frames'));
    timer = setTimeout(() => once('timers'), ${kFrameOrTimerMs});
  };`;

// Polls test(arg) in the page at each animation frame (nextLook) until it
// holds, then answers how many keys have reached the page. WebKitWebDriver
// may answer a key action before the page has the key: given the count of
// keys sent to this page (arguments[1]), the wait also waits for them to
// arrive, so that a state seen before the last key is not taken for the
// state after. A page put away answers kPageLeft instead.
export const waitScript = (fn) => `const test = (${fn}); const arg = arguments[0]; const sent = arguments[1];
  const arrived = () => !sent || window.gaikakuPageId !== sent.page || window.gaikakuKeys >= sent.keys;
  ${nextLook}
  return new Promise((resolve, reject) => {
    if (window.gaikakuLeft) return resolve('${kPageLeft}');
    const left = () => resolve('${kPageLeft}');
    addEventListener('pagehide', left, { once: true });
    const poll = () => {
      try {
        if (!arrived() || !test(arg)) return nextLook(poll);
        resolve(window.gaikakuKeys ?? null);
      } catch (e) {
        reject(e);
      }
      removeEventListener('pagehide', left);
    };
    poll();
  });`;

// The keys counted once the page has drawn a frame (or looked without one,
// as nextLook does), by when a key sent before has been handled.
export const keysAfterFrame = `${nextLook}
  return new Promise((resolve) => nextLook(() => resolve(window.gaikakuKeys)));`;

// What the page is doing, for a wait that got no answer: its phase, whether
// it is shown, and how its waits have looked at it.
export const pageCondition = call(() => ({
  url: location.href,
  phase: document.body?.dataset.state ?? null,
  readyState: document.readyState,
  visibility: document.visibilityState,
  left: window.gaikakuLeft ?? null,
  looks: window.gaikakuLooks ?? null,
  errors: window.gaikakuErrors ?? null,
}));

// Under load WebKitWebDriver now and then answers a key action with an
// unknown error that says nothing (or a script with a result it cannot
// parse) while the browser goes on.
export const driverHiccup = (error) => error.w3cError === 'unknown error';
const kHiccupsInARow = 5;

// How long the driver may take to say what the page is doing, after a
// script it never answered: only the report waits for it.
const kConditionLimitMs = 30000;

// error, with the script, the page's condition and the browser's last words
// added to its message.
async function withPageCondition(session, error, script) {
  const condition = await session.executeScript(pageCondition, [], kConditionLimitMs).then(
    (value) => JSON.stringify(value),
    (e) => `not known (${e.message})`,
  );
  error.message += `\n  the script: ${script}\n  the page then: ${condition}${session.circumstances()}`;
  return error;
}

// Runs a script that only asks the page something, again after a hiccup.
// A driver that answers no script any more has lost the browser for every
// page to come. A script it never answers fails with what the page was
// doing then.
export async function ask(session, script, args = []) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await session.executeScript(script, args);
    } catch (error) {
      if (error.noAnswer) throw await withPageCondition(session, error, script);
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
export const unloaded = (error) => error.w3cError === 'no such frame' || /unload/.test(error.w3cMessage ?? '');
