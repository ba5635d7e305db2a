// The boundary between the program and the page (boundary.mjs): each name on
// one side that the other lacks is a fault the packer refuses the page for.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { boundaryFaults, namesRead, pageAnswers, programCalls, programExports } from '../../../hosts/web/boundary.mjs';
import { acorn } from './page_scripts.mjs';

const parser = await acorn();

// A loader as Emscripten writes one: the EM_JS bodies, then the exports.
const loader =
  'function PageNextInput(){return GaikakuPage.nextInput()}' +
  'function PageBeep(){GaikakuPage.beep()}' +
  'var _SummaryRun=Module["_SummaryRun"]=function(){return(_SummaryRun=Module["_SummaryRun"]=Module["asm"]["a"])' +
  '.apply(null,arguments)};var _main=Module["_main"]=function(){};';
const calls = (names) => `const PageCalls = Object.freeze({ create(parts) {
  const { queue } = parts;
  return Object.freeze({ ${names.map((n) => `${n}: () => queue.${n}()`).join(', ')} });
} });`;
const constants = `const GaikakuConstants = Object.freeze({ screenWidth: 640, keys: Object.freeze({ up: 30 }),
  summaryTexts: Object.freeze({ header: 0, row: 1 }) });`;
const worker = {
  name: 'worker.js',
  text: 'const { header, row } = GaikakuConstants.summaryTexts; p._SummaryRun(header, row);',
};
const page = { name: 'layout.js', text: 'const w = GaikakuConstants.screenWidth + GaikakuConstants.keys.up;' };
const sides = { loader, constants, calls: calls(['nextInput', 'beep']), page: [page], worker: [worker] };

describe('the two sides of the boundary', () => {
  test('the calls the loader makes of the page', () => {
    assert.deepEqual([...programCalls(loader)].sort(), ['beep', 'nextInput']);
  });
  test('the answers the page makes, without calling a part', () => {
    assert.deepEqual([...pageAnswers(calls(['nextInput', 'sleep']))].sort(), ['nextInput', 'sleep']);
  });
  test('the exports as the loader names them', () => {
    assert.deepEqual([...programExports(loader)].sort(), ['_SummaryRun', '_main']);
  });
  test('the constants a script reads, destructured ones too', () => {
    const text = 'const { a, b: c } = GaikakuConstants.x; f(GaikakuConstants.y.z, GaikakuConstants.k[n]);';
    const script = { name: 's.js', text };
    const names = namesRead(parser, script)
      .names.map((chain) => chain.join('.'))
      .sort();
    assert.deepEqual(names, ['k', 'x', 'x.a', 'x.b', 'y', 'y.z']);
  });
});

describe('the faults of the boundary', () => {
  /** @type {Array<[string, ...any[]]>} */
  const cases = [
    ['none where the sides agree', {}, []],
    [
      'a call the page does not answer',
      { calls: calls(['nextInput']) },
      ['the program calls GaikakuPage.beep, which the page does not answer'],
    ],
    [
      'an answer the program never calls',
      { calls: calls(['nextInput', 'beep', 'sleep']) },
      ['the page answers GaikakuPage.sleep, which the program never calls'],
    ],
    [
      'an export the worker never calls',
      { worker: [{ ...worker, text: worker.text.replace('p._SummaryRun', 'f') }] },
      ['the program exports _SummaryRun, which the worker never calls'],
    ],
    [
      'a call of no export',
      { worker: [{ ...worker, text: `${worker.text} p._SummaryWalk();` }] },
      ['the worker calls _SummaryWalk, which the program does not export'],
    ],
    [
      'a constant the program does not define',
      { page: [{ name: 'layout.js', text: 'f(GaikakuConstants.keys.upp);' }] },
      ['layout.js reads GaikakuConstants.keys.upp, which the program does not define'],
    ],
    [
      'a destructured one',
      { page: [{ name: 'layout.js', text: 'const { screenHeight } = GaikakuConstants;' }] },
      ['layout.js reads GaikakuConstants.screenHeight, which the program does not define'],
    ],
    [
      'a text of the class table the worker never reads',
      { worker: [{ ...worker, text: 'const { header } = GaikakuConstants.summaryTexts; p._SummaryRun(header);' }] },
      ["the program gives the class table's text row, which the worker never reads"],
    ],
  ];
  for (const [what, change, faults] of cases) {
    test(what, () => assert.deepEqual(boundaryFaults(parser, { ...sides, ...change }), faults));
  }
});
