// The lesson compiled to WebAssembly computes every figure as the native
// program does: 200 random key scripts, each traced by the WebAssembly build
// under node (gaikaku-trace.js, the page's core and lesson on the headless
// host) and by the native gaikaku-replay --trace, must give the same trace,
// byte for byte, and the same exit status. The scripts are drawn from a
// fixed seed, so a difference repeats.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { scratchFolder } from './scratch_folder.mjs';

const kScripts = 200;
const kParallel = 4;
const kSeed = 20240611;

// A small deterministic generator (mulberry32).
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  return { next, below, pick: (items) => items[below(items.length)] };
}

// An angle as a student might type it: whole, with decimals, full-width,
// too large, not a number, or 0 for a new attempt.
function angle(r) {
  switch (r.below(10)) {
    case 0:
      return `"${(r.next() * 180).toFixed(r.below(4))}"`;
    case 1:
      return `"${r.pick(['１２０', '７２', '４５．５', '９０'])}"`;
    case 2:
      return `"${r.pick(['180', '200', '359.9', '1e3'])}"`;
    case 3:
      return `"${r.pick(['abc', '1-2', '.', '--5'])}"`;
    case 4:
      return r.below(4) === 0 ? '"0" space' : `"${1 + r.below(179)}"`;
    case 5:
      return `"${r.pick(['1e-3', '0.001', '1e-40', '179.99999', '0.1'])}"`;
    default:
      return `"${r.pick([30, 36, 40, 45, 60, 72, 90, 108, 120, 135, 144, 150])}"`;
  }
}

function randomScript(r) {
  const tokens = ['space'];
  const sides = 1 + r.below(14);
  for (let s = 0; s < sides; s++) {
    tokens.push(angle(r), 'enter');
    tokens.push(`up*${1 + r.below(180)}`);
    if (r.below(3) === 0) tokens.push(`down*${1 + r.below(40)}`, `up*${r.below(60) + 1}`);
    tokens.push('enter');
    if (r.below(12) === 0) tokens.push(r.pick(['"9"', '"1"', '"x"']));
  }
  if (r.below(4) === 0) tokens.push('"-1"', 'enter');
  return `${tokens.join(' ')}\n`;
}

function run(program, args) {
  return new Promise((resolve) => {
    execFile(program, args, { maxBuffer: 1 << 28, encoding: 'utf8' }, (error, stdout, stderr) => {
      resolve({ status: error ? error.code : 0, stdout, stderr });
    });
  });
}

test(`${kScripts} random figures trace the same in WebAssembly and natively`, async () => {
  const trace = process.env.GAIKAKU_TRACE;
  const replay = process.env.GAIKAKU_REPLAY;
  assert.ok(trace && replay, 'GAIKAKU_TRACE and GAIKAKU_REPLAY name the two programs');
  const dir = scratchFolder('gaikaku-traces-');
  const r = generator(kSeed);
  const scripts = [];
  for (let i = 0; i < kScripts; i++) {
    const path = join(dir, `random-${i}.keys`);
    writeFileSync(path, randomScript(r));
    scripts.push(path);
  }
  let next = 0;
  let lines = 0;
  const differing = [];
  const worker = async () => {
    while (next < scripts.length) {
      const path = scripts[next++];
      const [web, native] = await Promise.all([run(process.execPath, [trace, path]), run(replay, ['--trace', path])]);
      lines += native.stdout.split('\n').length;
      assert.ok(native.status === 0 || native.status === 3, `${path}: the replay failed: ${native.stderr}`);
      if (web.status !== native.status || web.stdout !== native.stdout) differing.push(path);
    }
  };
  await Promise.all(Array.from({ length: kParallel }, worker));
  assert.deepEqual(differing, [], `traces differing (of ${kScripts} scripts, ${lines} lines)`);
  console.log(`${kScripts} scripts, ${lines} trace lines, all equal`);
});
