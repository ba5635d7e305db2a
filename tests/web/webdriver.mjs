// Ready: launchWebKit() gives a W3C WebDriver session on Debian's MiniBrowser
// (WebKitGTK) under an Xvfb of its own; navigation, scripts, key and pointer
// actions, text and files sent to elements, and exact-colour screenshots all
// work, at device scale 1 and 2; close() and process exit leave no process.
//
// WebKitGTK, the engine nearest to Safari on an iPad, driven over the W3C
// WebDriver protocol: Debian's WebKitWebDriver starts MiniBrowser in
// automation mode. No npm package: HTTP by fetch, processes by child_process.
//
// What WebKitGTK does, as tried on a small page:
// - Key actions reach the page without a click first, with the W3C key and
//   code: 'a' KeyA, Enter, ArrowUp, Backspace, Escape, ' ' Space, '-' Minus,
//   F11 and F12 (the page sees them; MiniBrowser does not go full screen on
//   F11), Numpad1 gives key '1' code Numpad1, NumpadDecimal '.'. Alt and
//   Shift held in one action set altKey/shiftKey (Shift+'1' gives '!').
//   Both \uE006 and \uE007 arrive as code Enter, location 0: no action makes
//   a code NumpadEnter.
// - Element Send Keys of '１２０' to a focused input: per character a keydown
//   (key '１', code Unidentified), beforeinput and input (insertText, data
//   '１'), keyup; no composition events. The input's value is '１２０'.
// - Pointer actions on an element: pointerdown, mousedown, pointerup, click,
//   pointerType 'mouse'. A pointer source of type 'touch' is accepted but
//   still arrives as 'mouse'; 'pen' arrives as 'pen'. maxTouchPoints is 0.
// - A file input takes a file when its path is sent with Element Send Keys.
// - The screenshot is the viewport (the window rect less MiniBrowser's 38 px
//   frame; setViewportSize compensates) in device pixels, colours exact.
// - GDK_SCALE=2 (deviceScale: 2) gives devicePixelRatio 2, the same CSS
//   viewport and a screenshot of twice the size in each direction.
// - As root no flag is needed, and WEBKIT_DISABLE_COMPOSITING_MODE is not set:
//   pages and canvases render and are captured without it.
// - A browser binary that does not start leaves the new-session request
//   unanswered, so that request has a limit (startupLimitMs).
// - A launch takes about half a second, the first one on a cold disk about
//   one second; close() about 70 ms.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';

// The W3C name of the property that carries an element's id.
const kElementKey = 'element-6066-11e4-a52e-4f735466cecf';
const kDriver = process.env.GAIKAKU_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kFirstDisplay = 90;
const kLastDisplay = 199;
// How long a start-up step may take before the launch gives up; only a hung
// or broken install ever reaches it, a working one waits for the state itself.
const kStartupLimitMs = 60000;
// A browser that no longer answers must not keep close() from ending the
// processes.
const kDeleteSessionLimitMs = 10000;

// The W3C key values of the keys the lesson and the page tests use.
export const Keys = {
  Enter: '\uE007',
  Backspace: '\uE003',
  Tab: '\uE004',
  Escape: '\uE00C',
  Space: ' ',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Meta: '\uE03D',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  Numpad0: '\uE01A',
  Numpad1: '\uE01B',
  Numpad2: '\uE01C',
  Numpad3: '\uE01D',
  Numpad4: '\uE01E',
  Numpad5: '\uE01F',
  Numpad6: '\uE020',
  Numpad7: '\uE021',
  Numpad8: '\uE022',
  Numpad9: '\uE023',
  NumpadMultiply: '\uE024',
  NumpadAdd: '\uE025',
  NumpadSubtract: '\uE027',
  NumpadDecimal: '\uE028',
  NumpadDivide: '\uE029',
  F1: '\uE031',
  F11: '\uE03B',
  F12: '\uE03C',
  // WebKitGTK sends code Enter, location 0, for both W3C Enter values: the
  // page cannot tell the keypad's Enter from the main one here.
  NumpadEnter: '\uE007',
};

// Debian's MiniBrowser, which lives in the multiarch library folder.
export async function findMiniBrowser() {
  if (process.env.GAIKAKU_MINIBROWSER) return process.env.GAIKAKU_MINIBROWSER;
  const candidates = [];
  const triplet = await outputOf('gcc', ['-print-multiarch']).catch(() => '') ||
    await outputOf('dpkg-architecture', ['-qDEB_HOST_MULTIARCH']).catch(() => '');
  if (triplet) candidates.push(`/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`);
  for (const dir of safeReaddir('/usr/lib')) candidates.push(`/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`);
  candidates.push('/usr/lib/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser');
  const found = candidates.find((path) => existsSync(path));
  if (!found) {
    throw new Error('MiniBrowser of webkit2gtk-4.1 is missing: install the Debian package libwebkit2gtk-4.1-0 ' +
      '(scripts/install-deps.sh brings it with webkit2gtk-driver)');
  }
  return found;
}

// Starts Xvfb, WebKitWebDriver and a MiniBrowser session whose window is
// width x height CSS pixels. deviceScale sets GDK_SCALE, the integer
// device-pixel ratio GTK gives the page.
export async function launchWebKit({
  width = 1400, height = 1000, deviceScale = 1, startupLimitMs = kStartupLimitMs,
} = {}) {
  if (!existsSync(kDriver)) {
    throw new Error(`${kDriver} is missing: install the Debian package webkit2gtk-driver`);
  }
  const binary = await findMiniBrowser();
  const session = new Session();
  try {
    session.xvfb_ = await startXvfb(width * deviceScale + 200, height * deviceScale + 200, startupLimitMs);
    const env = {
      ...process.env,
      DISPLAY: `:${session.xvfb_.display}`,
      // On a desktop with Wayland, GTK would open its window there instead.
      GDK_BACKEND: 'x11',
      GDK_SCALE: String(deviceScale),
    };
    session.driver_ = await startDriver(env, startupLimitMs);
    session.base_ = session.driver_.base;
    // A browser that fails to start leaves the driver waiting for it.
    const created = await request('POST', `${session.base_}/session`, {
      capabilities: {
        alwaysMatch: {
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        },
      },
    }, startupLimitMs);
    session.id_ = created.sessionId;
    await session.setWindowRect({ width, height });
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

// One browser session with the processes under it.
export class Session {
  constructor() {
    this.xvfb_ = null;
    this.driver_ = null;
    this.base_ = null;
    this.id_ = null;
    this.closing_ = null;
    gLiveSessions.add(this);
  }

  // A raw W3C command on this session: path is relative to /session/<id>.
  async command(method, path, body) {
    if (!this.id_) throw new Error('the WebKit session is closed');
    return request(method, `${this.base_}/session/${this.id_}${path}`, body);
  }

  // Opens url and returns once the page has loaded.
  async navigate(url) {
    await this.command('POST', '/url', { url });
  }

  // source is a function body: "return document.title".
  async executeScript(source, args = []) {
    return this.command('POST', '/execute/sync', { script: source, args });
  }

  // source is a function body that calls arguments[arguments.length - 1] with its result.
  async executeAsyncScript(source, args = []) {
    return this.command('POST', '/execute/async', { script: source, args });
  }

  // The element reference object, usable as a script argument and in element commands.
  async findElement(cssSelector) {
    return this.command('POST', '/element', { using: 'css selector', value: cssSelector });
  }

  // Types text into the element; for a file input, text is the file's path.
  async sendKeysToElement(element, text) {
    await this.command('POST', `/element/${elementId(element)}/value`, { text });
  }

  // W3C input sources and their ticks, as one Perform Actions command.
  async performActions(actions) {
    await this.command('POST', '/actions', { actions });
  }

  // Lets go of every key and button the actions left held down.
  async releaseActions() {
    await this.command('DELETE', '/actions');
  }

  // One key pressed and released, as the keyboard sends it.
  async pressKey(key) {
    await this.performActions([
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] },
    ]);
  }

  // A mouse click in the middle of the element, scrolled into view first.
  async click(element) {
    await this.command('POST', `/element/${elementId(element)}/click`, {});
  }

  // The viewport as a PNG.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  // The window's outer size, MiniBrowser's frame included; returns the rect it got.
  async setWindowRect({ width, height }) {
    return this.command('POST', '/window/rect', { width, height });
  }

  // Sizes the window so that the page's own viewport (innerWidth x
  // innerHeight) is width x height: the window rect includes the browser's
  // frame, whose size depends on the GTK theme.
  async setViewportSize({ width, height }) {
    const rect = await this.setWindowRect({ width, height });
    const [innerWidth, innerHeight] = await this.executeScript('return [innerWidth, innerHeight]');
    if (innerWidth === width && innerHeight === height) return rect;
    return this.setWindowRect({ width: rect.width + width - innerWidth, height: rect.height + height - innerHeight });
  }

  // Ends the session, then the driver and Xvfb, whatever state they are in.
  close() {
    if (!this.closing_) this.closing_ = this.closeOnce_();
    return this.closing_;
  }

  async closeOnce_() {
    try {
      if (this.id_) {
        await request('DELETE', `${this.base_}/session/${this.id_}`, undefined, kDeleteSessionLimitMs);
      }
    } catch {
      // The processes go below whether or not the browser still answered.
    } finally {
      this.id_ = null;
      await stopProcess(this.driver_?.child);
      await stopProcess(this.xvfb_?.child);
      gLiveSessions.delete(this);
    }
  }

  // Synchronous last resort when node exits with the session open.
  killNow_() {
    killGroup(this.driver_?.child, 'SIGKILL');
    // Xvfb removes its lock and socket on SIGTERM, and a browser that
    // survived loses its display with it.
    killGroup(this.xvfb_?.child, 'SIGTERM');
  }
}

const gLiveSessions = new Set();

process.on('exit', () => {
  for (const session of gLiveSessions) session.killNow_();
});
// A signal ends node without the exit event; the processes go first, then
// the signal does what it would have done.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, function onSignal() {
    for (const session of gLiveSessions) session.killNow_();
    gLiveSessions.clear();
    if (process.listenerCount(signal) === 1) {
      process.removeListener(signal, onSignal);
      process.kill(process.pid, signal);
    }
  });
}

function elementId(element) {
  const id = typeof element === 'string' ? element : element?.[kElementKey];
  if (!id) throw new Error(`not an element reference: ${JSON.stringify(element)}`);
  return id;
}

// One HTTP exchange with the driver; a W3C error becomes a thrown Error.
async function request(method, url, body, limitMs) {
  const init = { method, headers: { 'Content-Type': 'application/json; charset=utf-8' } };
  if (body !== undefined) init.body = JSON.stringify(body);
  if (limitMs) init.signal = AbortSignal.timeout(limitMs);
  let response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    if (error.name === 'TimeoutError') {
      throw new Error(`WebKitWebDriver ${method} ${new URL(url).pathname}: no answer within ${limitMs} ms`);
    }
    throw error;
  }
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error(`WebKitWebDriver ${method} ${url}: HTTP ${response.status}, not JSON: ${text.slice(0, 200)}`);
  }
  const value = parsed?.value;
  if (!response.ok || (value && typeof value === 'object' && 'error' in value)) {
    const error = new Error(`WebKitWebDriver ${method} ${new URL(url).pathname}: ${value?.error}: ${value?.message}`);
    error.w3cError = value?.error;
    error.w3cMessage = value?.message;
    throw error;
  }
  return value;
}

// The first display number from :90 whose Xvfb comes up.
async function startXvfb(screenWidth, screenHeight, limitMs) {
  for (let display = kFirstDisplay; display <= kLastDisplay; ++display) {
    // Xvfb itself replaces a lock whose process is gone.
    if (isAlive(lockOwner(display))) continue;
    const child = spawnGroup('Xvfb', [
      `:${display}`, '-nolisten', 'tcp', '-screen', '0', `${screenWidth}x${screenHeight}x24`,
    ], process.env);
    // The socket alone could be another server's that won the same number;
    // the lock file names the process that owns the display.
    const ours = () => existsSync(`/tmp/.X11-unix/X${display}`) && lockOwner(display) === child.pid;
    const up = await waitFor(ours, child, `Xvfb :${display}`, limitMs)
      .then(() => true, (error) => {
        // Another Xvfb took the number first: try the next one.
        if (child.exitCode !== null || child.signalCode !== null) return false;
        throw error;
      });
    if (up) return { child, display };
    await stopProcess(child);
  }
  throw new Error(`no free X display between :${kFirstDisplay} and :${kLastDisplay}`);
}

// WebKitWebDriver on a free port, once its status says ready.
async function startDriver(env, limitMs) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    const child = spawnGroup(kDriver, [`--port=${port}`], env);
    const base = `http://127.0.0.1:${port}`;
    const ready = async () => {
      try {
        const status = await request('GET', `${base}/status`);
        return status?.ready === true;
      } catch {
        return false;
      }
    };
    const up = await waitFor(ready, child, 'WebKitWebDriver', limitMs).then(() => true, (error) => {
      // The port was taken between the probe and the driver's bind.
      if (child.exitCode !== null || child.signalCode !== null) return false;
      throw error;
    });
    if (up) return { child, base };
    await stopProcess(child);
  }
  throw new Error('WebKitWebDriver exited on each of five free ports');
}

// Polls a condition until it holds; fails at once if the process dies.
async function waitFor(condition, child, what, limitMs) {
  const start = Date.now();
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      const said = child.stderrText.trim().slice(-2000);
      throw new Error(`${what} exited (${child.exitCode ?? child.signalCode}) before it was ready${said ? `: ${said}` : ''}`);
    }
    if (await condition()) return;
    if (Date.now() - start > limitMs) throw new Error(`${what} was not ready after ${limitMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function isAlive(pid) {
  if (!(pid > 0)) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

function lockOwner(display) {
  try {
    return Number.parseInt(readFileSync(`/tmp/.X${display}-lock`, 'latin1').trim(), 10);
  } catch {
    return -1;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A child in a process group of its own, so that ending the group also ends
// what it started (MiniBrowser and its web processes under the driver).
function spawnGroup(command, args, env) {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => {
    if (child.stderrText.length < 20000) child.stderrText += chunk;
  });
  child.on('error', () => {}); // a missing program shows as exitCode below
  return child;
}

function killGroup(child, signal) {
  if (!child?.pid) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // The group is gone already.
  }
}

// SIGTERM to the group, SIGKILL to what is left once the leader has ended.
async function stopProcess(child) {
  if (!child?.pid) return;
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    killGroup(child, 'SIGTERM');
    const limit = setTimeout(() => killGroup(child, 'SIGKILL'), 5000);
    await exited;
    clearTimeout(limit);
  }
  killGroup(child, 'SIGKILL');
}

function outputOf(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    child.stdout.on('data', (chunk) => (text += chunk));
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(text.trim()) : reject(new Error(`${command} exited ${code}`))));
  });
}

function safeReaddir(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}
