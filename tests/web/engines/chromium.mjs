// Debian's Chromium through playwright-core: each page in a context of its
// own, with the viewport, device pixel ratio and touch screen it asks for.
// Chromium's DevTools protocol also lets a test compose with an input
// method and press keypad keys with Num Lock on.
import { existsSync, readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

/** @typedef {import('./index.mjs').EnginePage} EnginePage */
/** @typedef {import('playwright-core').Page} Page */
/** @typedef {import('playwright-core').CDPSession} CDPSession */
/** @typedef {() => Promise<CDPSession>} DevTools */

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

// The DevTools session of a page, opened the first time it is wanted.
function devToolsOf(context, page) {
  let session = null;
  return async () => {
    session ??= await context.newCDPSession(page);
    return session;
  };
}

// Playwright's keypad keys are those of Num Lock off; with it on the key
// comes with its character, as a keyboard sends it.
async function pressKeypad(page, devtools, code, { numLock }) {
  if (!numLock) return page.keyboard.press(code);
  const key = code === 'NumpadDecimal' ? '.' : code.slice(-1);
  const keyCode = code === 'NumpadDecimal' ? 110 : 96 + Number(key);
  const cdp = await devtools();
  for (const type of ['keyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', {
      type,
      code,
      key,
      text: type === 'keyDown' ? key : undefined,
      windowsVirtualKeyCode: keyCode,
      location: 3,
    });
  }
  return undefined;
}

// An input method showing text it has not committed yet.
const compose = async (devtools, text) =>
  (await devtools()).send('Input.imeSetComposition', {
    text,
    selectionStart: text.length,
    selectionEnd: text.length,
  });

// A window of whole device pixels may have no viewport of exactly the size
// asked for, only one near it: the window is sized once, then again by
// what its frame took, until the viewport is within a few pixels.
async function resizeWindow(page, devtools, { width, height }) {
  const cdp = await devtools();
  const { windowId } = await cdp.send('Browser.getWindowForTarget');
  const viewport = () => page.evaluate(() => [innerWidth, innerHeight]);
  await cdp.send('Browser.setWindowBounds', { windowId, bounds: { width, height } });
  const [innerWidth, innerHeight] = await viewport();
  await cdp.send('Browser.setWindowBounds', {
    windowId,
    bounds: { width: 2 * width - innerWidth, height: 2 * height - innerHeight },
  });
  await page.waitForFunction(
    ([vw, vh]) => Math.abs(innerWidth - vw) <= 4 && Math.abs(innerHeight - vh) <= 4,
    [width, height],
    { timeout: 0 },
  );
  return viewport();
}

// Returns the viewport's size: exactly the one asked for where the page's
// viewport is emulated, the window's on a screen of a real scale.
async function setViewport(page, devtools, screenScale, size) {
  if (screenScale) return resizeWindow(page, devtools, size);
  await page.setViewportSize(size);
  return [size.width, size.height];
}

// One finger through DevTools: a touch begun here ends here.
function touchOf(devtools) {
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
    start: (x, y) => touchEvent('touchStart', x, y),
    move: (x, y) => touchEvent('touchMove', x, y),
    end: () => touchEvent('touchEnd'),
    cancel: () => touchEvent('touchCancel'),
  };
}

// The browser's own download, caught as the action starts it.
async function download(page, action) {
  const started = page.waitForEvent('download');
  await action();
  const file = await started;
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// The margins of a printed page, as the print dialog's own.
const kPrintMargin = { top: '10mm', right: '10mm', bottom: '10mm', left: '10mm' };

/**
 * The page interface on one Playwright page of its own context.
 * @param {import('playwright-core').BrowserContext} context
 * @param {Page} page
 * @param {number | null} screenScale
 * @returns {EnginePage}
 */
function chromiumPage(context, page, screenScale) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const devtools = devToolsOf(context, page);
  return {
    pageErrors: async () => errors,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: 0 }),
    press: (key) => page.keyboard.press(key === ' ' ? 'Space' : key),
    pressKeypad: (code, state) => pressKeypad(page, devtools, code, state),
    typeText: (text) => page.keyboard.insertText(text),
    compose: (text) => compose(devtools, text),
    click: (selector) => page.click(selector),
    tap: (selector) => page.tap(selector),
    setFiles: (selector, paths) => page.setInputFiles(selector, paths),
    setViewport: (size) => setViewport(page, devtools, screenScale, size),
    mouse: {
      move: (x, y) => page.mouse.move(x, y),
      down: () => page.mouse.down(),
      up: () => page.mouse.up(),
    },
    touch: touchOf(devtools),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    download: (action) => download(page, action),
    // In device pixels.
    screenshot: () => page.screenshot({ scale: 'device' }),
    // The page printed as the print dialog prints it, on landscape A4.
    pdf: () => page.pdf({ format: 'A4', landscape: true, margin: kPrintMargin }),
    close: () => context.close(),
  };
}

// A page in a context of its own. On a screen of a real scale the page is
// a window of that screen, never given an emulated viewport or ratio.
async function newPage(browser, screenScale, { width = 1400, height = 1000, deviceScaleFactor = 1, touch = false }) {
  const context = await browser.newContext({
    viewport: screenScale ? null : { width, height },
    ...(screenScale ? {} : { deviceScaleFactor }),
    hasTouch: touch,
    isMobile: false,
    acceptDownloads: true,
  });
  return chromiumPage(context, await context.newPage(), screenScale);
}

// screenScale: the device scale factor of the screen the browser runs on,
// a real one; its pages are windows of that screen, resized, never
// emulated (DevTools' emulated factor resamples what the page draws).
/**
 * @param {import('./index.mjs').LaunchOptions} [options]
 * @returns {Promise<import('./index.mjs').Engine>}
 */
export async function launch({ screenScale = null } = {}) {
  const browser = await launchBrowser(screenScale ? [`--force-device-scale-factor=${screenScale}`] : []);
  return {
    name: 'chromium',
    can: capabilities,
    newPage: (options = {}) => newPage(browser, screenScale, options),
    close: () => browser.close(),
  };
}
