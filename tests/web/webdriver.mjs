// WebKitGTK, the engine nearest to Safari on an iPad, driven over the W3C
// WebDriver protocol: Debian's MiniBrowser in automation mode, started here,
// and Debian's WebKitWebDriver connected to it. No npm package: HTTP by
// fetch, processes by child_process.
//
// What WebKitGTK does under this driver:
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
//   frame, which engines/webkit.mjs allows for) in device pixels, colours
//   exact.
// - GDK_SCALE=2 (deviceScale: 2) gives devicePixelRatio 2, the same CSS
//   viewport and a screenshot of twice the size in each direction.
// - As root no flag is needed. At device scale 1 the pages are drawn without
//   accelerated compositing (WEBKIT_DISABLE_COMPOSITING_MODE, see below);
//   pages and canvases render and are captured the same either way.
// - A browser binary that does not start, or a browser that does not
//   answer its driver, leaves the new-session request unanswered, so that
//   request has a limit (startupLimitMs).
import { spawn } from 'node:child_process';
import { appendFileSync, existsSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { createServer } from 'node:net';

/**
 * An error the driver answered with (its W3C error code and message), or
 * a command it gave no answer to (noAnswer).
 * @typedef {Error & { w3cError?: string, w3cMessage?: string, noAnswer?: boolean }} WebDriverError
 */

/**
 * A child process whose stderr is kept, its last words in stderrText.
 * @typedef {import('node:child_process').ChildProcessByStdio<null, null, import('node:stream').Readable> & {
 *   stderrText: string }} GroupChild
 */

// The W3C name of the property that carries an element's id.
const kElementKey = 'element-6066-11e4-a52e-4f735466cecf';
const kDriver = process.env.GAIKAKU_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kFirstDisplay = 90;
const kLastDisplay = 199;
// The browser's port for its driver, on the loopback address, as the
// kernel's TCP table writes it, and that table's state of a listening socket.
const kLoopback = '127.0.0.1';
const kLoopbackHex = '0100007F';
const kTcpListen = '0A';
// How long a start-up step may take before the launch gives up; only a hung
// or broken install ever reaches it, a working one waits for the state itself.
const kStartupLimitMs = 60000;
// A browser that no longer answers must not keep close() from ending the
// processes.
const kDeleteSessionLimitMs = 10000;

// Debian's MiniBrowser, which lives in the multiarch library folder.
export async function findMiniBrowser() {
  if (process.env.GAIKAKU_MINIBROWSER) return process.env.GAIKAKU_MINIBROWSER;
  const candidates = [];
  const triplet =
    (await outputOf('gcc', ['-print-multiarch']).catch(() => '')) ||
    (await outputOf('dpkg-architecture', ['-qDEB_HOST_MULTIARCH']).catch(() => ''));
  if (triplet) candidates.push(`/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`);
  for (const dir of safeReaddir('/usr/lib')) candidates.push(`/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`);
  candidates.push('/usr/lib/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser');
  const found = candidates.find((path) => existsSync(path));
  if (!found) {
    throw new Error(
      'MiniBrowser of webkit2gtk-4.1 is missing: install the Debian package libwebkit2gtk-4.1-0 ' +
        '(scripts/install-deps.sh brings it with webkit2gtk-driver)',
    );
  }
  return found;
}

// Starts Xvfb, MiniBrowser and WebKitWebDriver, and a session whose window
// is width x height CSS pixels. deviceScale sets GDK_SCALE, the integer
// device-pixel ratio GTK gives the page.
export async function launchWebKit({
  width = 1400,
  height = 1000,
  deviceScale = 1,
  startupLimitMs = kStartupLimitMs,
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
      // With no GPU the web process composites its pages with Mesa's
      // software GL on a thread of its own, and on a machine short of CPU
      // that thread now and then stops on one of WebKit's assertions (the
      // kernel logs a trap of "ThreadedCompositor"; MiniBrowser says
      // "WebProcess CRASHED" and WebKitWebDriver ends the session "because
      // of page crash or hang", a script in flight answering with a result
      // it "could not parse"), on a quiet machine too. At scale 1 the page
      // is drawn to the pixel without compositing as well, with less CPU;
      // at 2 and more only the compositor scales the picture by whole
      // device pixels.
      ...(deviceScale === 1 ? { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } : {}),
    };
    session.browser_ = await startBrowser(env, binary, startupLimitMs);
    session.driver_ = await startDriver(env, session.browser_.port, startupLimitMs);
    session.base_ = session.driver_.base;
    session.id_ = await newSession(session, startupLimitMs);
    await session.setWindowRect({ width, height });
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

// The commands a lost browser's report recalls, the last ones before it.
const kRecalledCommands = 6;

// One browser session with the processes under it.
export class Session {
  constructor() {
    this.xvfb_ = null;
    this.browser_ = null;
    this.driver_ = null;
    this.base_ = null;
    this.id_ = null;
    this.closing_ = null;
    this.lost_ = null;
    this.recent_ = [];
    gLiveSessions.add(this);
  }

  // The error that lost the browser (WebKitWebDriver ended the session
  // under it), or null while it serves.
  get lost() {
    return this.lost_;
  }

  // A raw W3C command on this session: path is relative to /session/<id>.
  // Once the browser is lost, every command fails with the report of its loss.
  // limitMs, where given, bounds the wait for the answer.
  async command(method, path, body, limitMs = undefined) {
    if (this.lost_) throw this.lost_;
    if (!this.id_) throw new Error('the WebKit session is closed');
    const what = `${method} ${path}${body === undefined ? '' : ` ${JSON.stringify(body).slice(0, 120)}`}`;
    this.recent_.push(what);
    if (this.recent_.length > kRecalledCommands) this.recent_.shift();
    trace(`> ${what}`);
    try {
      const value = await request(method, `${this.base_}/session/${this.id_}${path}`, body, limitMs);
      trace(`< ${method} ${path} ${JSON.stringify(value)?.slice(0, 200)}`);
      return value;
    } catch (error) {
      trace(`! ${method} ${path} ${error.message}`);
      if (error.w3cError === 'invalid session id') this.lose(error);
      throw error;
    }
  }

  // Marks the browser lost from error on, which then says what the driver
  // and the browser said last, whether MiniBrowser still runs and which
  // commands came just before.
  lose(error) {
    if (this.lost_) return;
    error.message += this.circumstances();
    this.lost_ = error;
  }

  // Whether MiniBrowser still runs, which commands came last and what the
  // driver and the browser said last: lines to add to a failure's message.
  circumstances() {
    const browsers = groupMembers(this.browser_?.child?.pid).filter((p) => p.name === 'MiniBrowser');
    const lastWords = (child) => (child?.stderrText ?? '').trim().split('\n').slice(-8).join('\n    ') || '(nothing)';
    return (
      `\n  MiniBrowser: ${
        browsers.length > 0 ? `still running (${browsers.map((p) => p.pid).join(', ')})` : 'no longer running'
      }\n  the commands before, oldest first:\n    ${this.recent_.join('\n    ')}` +
      `\n  WebKitWebDriver said last:\n    ${lastWords(this.driver_?.child)}` +
      `\n  MiniBrowser said last:\n    ${lastWords(this.browser_?.child)}`
    );
  }

  // Opens url and returns once the page has loaded.
  async navigate(url) {
    await this.command('POST', '/url', { url });
  }

  // source is a function body: "return document.title".
  async executeScript(source, args = [], limitMs = undefined) {
    return this.command('POST', '/execute/sync', { script: source, args }, limitMs);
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
      await stopProcess(this.browser_?.child);
      await stopProcess(this.xvfb_?.child);
      gLiveSessions.delete(this);
    }
  }

  // Synchronous last resort when node exits with the session open.
  killNow_() {
    killGroup(this.driver_?.child, 'SIGKILL');
    killGroup(this.browser_?.child, 'SIGKILL');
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

// A command the driver never answered, told apart from the errors it gave.
function noAnswer(message) {
  const error = /** @type {WebDriverError} */ (new Error(message));
  error.noAnswer = true;
  return error;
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
      throw noAnswer(`WebKitWebDriver ${method} ${new URL(url).pathname}: no answer within ${limitMs} ms`);
    }
    // Node's fetch waits five minutes at most for an answer to begin.
    if (error.cause?.code === 'UND_ERR_HEADERS_TIMEOUT') {
      throw noAnswer(`WebKitWebDriver ${method} ${new URL(url).pathname}: no answer within five minutes`);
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
    const error = /** @type {WebDriverError} */ (
      new Error(`WebKitWebDriver ${method} ${new URL(url).pathname}: ${value?.error}: ${value?.message}`)
    );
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
    const child = spawnGroup(
      'Xvfb',
      [`:${display}`, '-nolisten', 'tcp', '-screen', '0', `${screenWidth}x${screenHeight}x24`],
      process.env,
    );
    // The socket alone could be another server's that won the same number;
    // the lock file names the process that owns the display.
    const ours = () => existsSync(`/tmp/.X11-unix/X${display}`) && lockOwner(display) === child.pid;
    const up = await waitFor(ours, child, `Xvfb :${display}`, limitMs).then(
      () => true,
      (error) => {
        // Another Xvfb took the number first: try the next one.
        if (child.exitCode !== null || child.signalCode !== null) return false;
        throw error;
      },
    );
    if (up) return { child, display };
    await stopProcess(child);
  }
  throw new Error(`no free X display between :${kFirstDisplay} and :${kLastDisplay}`);
}

// WebKitWebDriver on a free port, for the browser listening on browserPort,
// once its status says ready.
async function startDriver(env, browserPort, limitMs) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    const child = spawnGroup(kDriver, [`--port=${port}`, `--target=${kLoopback}:${browserPort}`], env);
    const base = `http://127.0.0.1:${port}`;
    const ready = async () => {
      try {
        const status = await request('GET', `${base}/status`);
        return status?.ready === true;
      } catch {
        return false;
      }
    };
    const up = await waitFor(ready, child, 'WebKitWebDriver', limitMs).then(
      () => true,
      (error) => {
        // The port was taken between the probe and the driver's bind.
        if (child.exitCode !== null || child.signalCode !== null) return false;
        throw error;
      },
    );
    if (up) return { child, base };
    await stopProcess(child);
  }
  throw new Error('WebKitWebDriver exited on each of five free ports');
}

// MiniBrowser in automation mode listens for its driver on a port of its
// own (WEBKIT_INSPECTOR_SERVER), and WebKitWebDriver connects to it there
// (--target). Were the driver to start the browser, it would pick a free
// port and hand it over, and the browser would bind it only once started, a
// second or more later under load: another driver's browser, started at
// the same moment, may have been handed the same port and bound it first.
// That driver would then drive the other's window, and the other driver
// wait for its own for ever. Here the browser is started first, and the
// driver only once this browser listens on the port.
const kInspectorPortTaken = /Failed to start remote inspector server/;
// Ports tried before the browser's start fails.
const kBrowserStarts = 5;

// MiniBrowser on a free port, once a process of its own listens there; on
// another port when the one it was given was taken before it could bind it.
async function startBrowser(env, binary, limitMs) {
  for (let start = 1; start <= kBrowserStarts; start++) {
    const port = await freePort();
    const child = spawnGroup(binary, ['--automation'], {
      ...env,
      WEBKIT_INSPECTOR_SERVER: `${kLoopback}:${port}`,
    });
    const taken = () => kInspectorPortTaken.test(child.stderrText);
    try {
      await waitFor(() => taken() || listensOn(child.pid, port), child, 'MiniBrowser', limitMs);
    } catch (error) {
      await stopProcess(child);
      throw error;
    }
    if (!taken()) return { child, port };
    await stopProcess(child);
  }
  throw new Error(`MiniBrowser could not listen on any of ${kBrowserStarts} free ports`);
}

// The session in the browser; a browser that does not answer the driver
// leaves the request unanswered, so it has a limit, and its failure says
// what the processes said.
async function newSession(session, limitMs) {
  try {
    const created = await request(
      'POST',
      `${session.base_}/session`,
      { capabilities: { alwaysMatch: { browserName: 'MiniBrowser' } } },
      limitMs,
    );
    return created.sessionId;
  } catch (error) {
    error.message += session.circumstances();
    throw error;
  }
}

// Whether a process of the process group holds a socket listening on the
// loopback port: the kernel's table of TCP sockets gives the listening
// socket's inode, and a process's open files name the sockets it holds.
function listensOn(group, port) {
  const inodes = new Set();
  const rows = readFileSync('/proc/net/tcp', 'latin1').trim().split('\n').slice(1);
  for (const row of rows) {
    const fields = row.trim().split(/\s+/);
    const [address, portHex] = fields[1].split(':');
    if (fields[3] === kTcpListen && address === kLoopbackHex && parseInt(portHex, 16) === port) {
      inodes.add(`socket:[${fields[9]}]`);
    }
  }
  if (inodes.size === 0) return false;
  return groupMembers(group).some(({ pid }) =>
    safeReaddir(`/proc/${pid}/fd`).some((fd) => {
      try {
        return inodes.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false; // the file was closed meanwhile
      }
    }),
  );
}

// Polls a condition until it holds; fails at once if the process dies.
async function waitFor(condition, child, what, limitMs) {
  const start = Date.now();
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      const said = child.stderrText.trim().slice(-2000);
      throw new Error(
        `${what} exited (${child.exitCode ?? child.signalCode}) before it was ready${said ? `: ${said}` : ''}`,
      );
    }
    if (await condition()) return;
    if (Date.now() - start > limitMs) {
      const said = child.stderrText.trim().slice(-2000);
      throw new Error(`${what} was not ready after ${limitMs} ms${said ? `; it said: ${said}` : ''}`);
    }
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
      // A server listening on TCP has an address, not a pipe's name.
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

// GAIKAKU_WEBKIT_TRACE names a file that gets every command, its answer and
// what the processes print, each line with its time: the record to read
// when a browser is lost.
const kTrace = process.env.GAIKAKU_WEBKIT_TRACE;
function trace(line) {
  if (kTrace) appendFileSync(kTrace, `${new Date().toISOString()} ${process.pid} ${line}\n`);
}

// The last words of a child are kept, up to this many characters.
const kKeptStderr = 20000;

// A child in a process group of its own, so that ending the group also ends
// what it started (MiniBrowser and its web processes under the driver).
// Neither the child nor its pipe keeps node running: a test file whose
// session was never closed still ends, and the exit handler above ends the
// processes.
function spawnGroup(command, args, env) {
  const child = /** @type {GroupChild} */ (
    spawn(command, args, { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] })
  );
  child.stderrText = '';
  child.stderr.on('data', (chunk) => {
    trace(`${command}: ${String(chunk).trimEnd()}`);
    child.stderrText = (child.stderrText + chunk).slice(-kKeptStderr);
  });
  child.on('error', () => {}); // a missing program shows as exitCode below
  child.unref();
  // A child's pipe is a socket, which the stream's type does not say.
  /** @type {import('node:net').Socket} */ (child.stderr).unref();
  return child;
}

// The processes of a process group: { pid, name } each, from /proc.
function groupMembers(group) {
  if (!group) return [];
  const members = [];
  for (const entry of safeReaddir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      // pid (name) state ppid pgrp ...: the name may hold spaces and brackets.
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === group) members.push({ pid: Number(entry), name });
    } catch {
      // The process ended meanwhile.
    }
  }
  return members;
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
