// Packs the page into one HTML file: the template with the page's scripts,
// Emscripten's loader and the program's WebAssembly, as a zlib stream (which
// the browser's DecompressionStream inflates, its check sum catching damage)
// in base64,
// written in place of its markers. The file is written beside the target and
// renamed over it, so a failed build never leaves half a page.
//
//   node pack_page.mjs --template page.html --script a.js ... --loader x.js --wasm x.wasm --out page.html
//                      [--worker-script w.js]
//
// The class view's worker is made in the page from two texts the page
// carries: its script, and the text of the program's own loader, which
// starts the same WebAssembly in the worker.

import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { deflateSync, constants } from 'node:zlib';

function parseArguments(argv) {
  const options = { scripts: [] };
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${name} wants a value`);
    if (name === '--script') options.scripts.push(value);
    else options[name.slice(2)] = value;
  }
  for (const needed of ['template', 'loader', 'wasm', 'out']) {
    if (!options[needed]) throw new Error(`--${needed} is missing`);
  }
  return options;
}

// Text that goes inside a <script> element must not close it early.
function scriptText(text, path) {
  if (/<\/script/i.test(text)) throw new Error(`${path} holds "</script", which would end the page's script`);
  return text;
}

// Replaces the one marker in the template; a marker missing or doubled is a
// template that does not fit this packer.
function fill(page, marker, text) {
  const first = page.indexOf(marker);
  if (first < 0 || page.indexOf(marker, first + 1) >= 0) throw new Error(`the template needs ${marker} exactly once`);
  return page.slice(0, first) + text + page.slice(first + marker.length);
}

const options = parseArguments(process.argv.slice(2));
const wasm = readFileSync(options.wasm);
const packed = deflateSync(wasm, { level: constants.Z_BEST_COMPRESSION, memLevel: 9 });
let page = readFileSync(options.template, 'utf8');
page = fill(page, '/*@PAGE_SCRIPTS@*/', options.scripts.map((p) => scriptText(readFileSync(p, 'utf8'), p)).join('\n'));
page = fill(page, '/*@LOADER@*/', scriptText(readFileSync(options.loader, 'utf8'), options.loader));
page = fill(page, '@PROGRAM@', packed.toString('base64'));
for (const [option, marker] of [['worker-script', '/*@WORKER_SCRIPT@*/']]) {
  if (options[option]) page = fill(page, marker, scriptText(readFileSync(options[option], 'utf8'), options[option]));
}
const temporary = `${options.out}.tmp`;
writeFileSync(temporary, page);
renameSync(temporary, options.out);
