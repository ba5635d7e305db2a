// Packs the page into one HTML file: the template with the page's scripts,
// Emscripten's loader and the program's WebAssembly, as a zlib stream (packed
// by zopfli; the browser's DecompressionStream inflates it, its check sum
// catching damage) in base64, written in place of its markers. The file is written beside the
// target and renamed over it, so a failed build never leaves half a page.
//
//   node pack_page.mjs --template page.html --acorn acorn.mjs --constants page_constants.js
//                      --calls page_calls.js --script a.js ... [--worker-script w.js ...]
//                      --loader x.js --wasm x.wasm [--first-screen first-screen.txt] --out page.html
//
// The page's scripts (the program's constants first) and the worker's go in
// without their comments (script_text.mjs); the loader goes in as it is. The
// class view's worker is made in the page from the worker's scripts and the
// text of the program's own loader, which starts the same WebAssembly in the
// worker. Before anything is written, the two sides of the boundary between
// the program and the page are held to each other (boundary.mjs).

import { execFileSync } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { pathToFileURL } from 'node:url';

import { boundaryFaults } from './boundary.mjs';
import { compactScript } from './script_text.mjs';

const kRepeated = ['script', 'worker-script'];
const kNeeded = ['template', 'acorn', 'constants', 'calls', 'loader', 'wasm', 'out'];

/**
 * The program as a zlib stream made by zopfli, which searches much harder
 * than zlib's best level: the page is a fifth of a megabyte of base64 text
 * and every kilobyte cut is one a tablet need not read. Any inflater reads
 * the stream; the page's DecompressionStream does.
 * @param {string} path
 * @returns {Buffer}
 */
function zlibStream(path) {
  try {
    return execFileSync('zopfli', ['--zlib', '-c', path], { maxBuffer: 64 << 20 });
  } catch (e) {
    throw new Error(
      `zopfli could not pack ${path} (scripts/install-deps.sh installs it): ${/** @type {Error} */ (e).message}`,
    );
  }
}

/**
 * @param {string[]} argv
 * @returns {Record<string, any>} the options, the repeated ones as lists
 */
function parseArguments(argv) {
  /** @type {Record<string, any>} */
  const options = { script: [], 'worker-script': [] };
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (!name.startsWith('--')) throw new Error(`${name}: an option starts with --`);
    if (value === undefined) throw new Error(`${name} wants a value`);
    const key = name.slice(2);
    if (kRepeated.includes(key)) options[key].push(value);
    else options[key] = value;
  }
  for (const needed of kNeeded) {
    if (!options[needed]) throw new Error(`--${needed} is missing`);
  }
  return options;
}

/**
 * Text that goes inside a <script> element must not close it early.
 * @param {string} text
 * @param {string} path
 * @returns {string}
 */
function scriptText(text, path) {
  if (/<\/script/i.test(text)) throw new Error(`${path} holds "</script", which would end the page's script`);
  return text;
}

/**
 * Replaces the one marker in the template; a marker missing or doubled is a
 * template that does not fit this packer.
 * @param {string} page
 * @param {string} marker
 * @param {string} text
 * @returns {string}
 */
function fill(page, marker, text) {
  const first = page.indexOf(marker);
  if (first < 0 || page.indexOf(marker, first + 1) >= 0) throw new Error(`the template needs ${marker} exactly once`);
  return page.slice(0, first) + text + page.slice(first + marker.length);
}

/**
 * @param {string[]} paths
 * @returns {{ name: string, text: string }[]} the scripts, by their file names
 */
function readScripts(paths) {
  return paths.map((path) => ({ name: basename(path), text: readFileSync(path, 'utf8') }));
}

/**
 * Packs the page that the options name.
 * @param {Record<string, any>} options
 */
async function pack(options) {
  const acorn = await import(pathToFileURL(options.acorn).href);
  const loader = readFileSync(options.loader, 'utf8');
  const pageScripts = readScripts([options.constants, ...options.script]);
  const workerScripts = readScripts(options['worker-script']);
  const faults = boundaryFaults(acorn, {
    loader,
    constants: readFileSync(options.constants, 'utf8'),
    calls: readFileSync(options.calls, 'utf8'),
    page: pageScripts,
    worker: workerScripts,
  });
  if (faults.length > 0) throw new Error(`the program and the page disagree:\n  ${faults.join('\n  ')}`);
  /** @param {{ name: string, text: string }[]} scripts */
  const packed = (scripts) => scripts.map((s) => scriptText(compactScript(acorn, s.text, s.name), s.name)).join('\n');
  const program = zlibStream(options.wasm);
  let page = readFileSync(options.template, 'utf8');
  page = fill(page, '/*@PAGE_SCRIPTS@*/', packed(pageScripts));
  page = fill(page, '/*@LOADER@*/', scriptText(loader, options.loader));
  page = fill(page, '@PROGRAM@', program.toString('base64'));
  page = fill(page, '/*@WORKER_SCRIPT@*/', packed(workerScripts));
  // The lesson's first screen, packed by first_screen.mjs, which the page
  // shows before its program is ready.
  page = fill(
    page,
    '@FIRST_SCREEN@',
    options['first-screen'] ? readFileSync(options['first-screen'], 'ascii').trim() : '',
  );
  const temporary = `${options.out}.tmp`;
  writeFileSync(temporary, page);
  renameSync(temporary, options.out);
}

try {
  await pack(parseArguments(process.argv.slice(2)));
} catch (e) {
  process.stderr.write(`pack_page: ${/** @type {Error} */ (e).message}\n`);
  process.exitCode = 1;
}
