// WebKitGTK's start (webdriver.mjs) where a busy machine can spoil it:
// MiniBrowser is given a free port to listen on for its driver, and
// something else may take that port before the browser binds it. Here a
// stand-in for MiniBrowser has the port taken, on its first start, by a
// process of no group of the browser's, then runs the real browser, which
// cannot listen and runs on.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { scratchFolder } from './scratch_folder.mjs';
import { findMiniBrowser, launchWebKit } from './webdriver.mjs';

// What takes the port: it listens, says so, and ends with the stand-in.
const taker = `const { createServer } = require('node:net');
const [host, port] = process.env.WEBKIT_INSPECTOR_SERVER.split(':');
createServer().listen(Number(port), host, () => process.stdout.write('listening'));
process.stdin.on('end', () => process.exit(0)).resume();`;

// A program run as MiniBrowser: it counts its starts in a file and starts
// the real browser with its arguments, on its first start once its port
// has been taken.
const standIn = (real, starts) => `#!${process.execPath}
const { spawn } = require('node:child_process');
const { appendFileSync, readFileSync } = require('node:fs');
appendFileSync(${JSON.stringify(starts)}, 'start\\n');
const first = readFileSync(${JSON.stringify(starts)}, 'utf8').trim().split('\\n').length === 1;
const run = () => {
  const browser = spawn(${JSON.stringify(real)}, process.argv.slice(2), { stdio: 'inherit' });
  browser.on('exit', (code) => process.exit(code ?? 1));
};
if (first) {
  const taker = spawn(process.execPath, ['-e', ${JSON.stringify(taker)}], {
    detached: true,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  taker.stdout.once('data', run);
} else {
  run();
}
`;

test('a browser whose port was taken before it could listen on it is started again, on another port', async () => {
  const folder = scratchFolder('gaikaku-webkit-start-');
  const starts = join(folder, 'starts');
  const browser = join(folder, 'MiniBrowser');
  writeFileSync(browser, standIn(await findMiniBrowser(), starts));
  chmodSync(browser, 0o755);
  process.env.GAIKAKU_MINIBROWSER = browser;
  const session = await launchWebKit();
  try {
    await session.navigate('about:blank');
    assert.equal(await session.executeScript('return 6 * 7'), 42, 'the second browser answers');
  } finally {
    await session.close();
  }
  assert.ok(existsSync(starts), 'the stand-in ran');
  assert.equal(readFileSync(starts, 'utf8'), 'start\nstart\n', 'browsers started');
});
