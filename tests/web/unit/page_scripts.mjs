// The page's scripts under node, for the tests of their parts that need no
// browser: the program's constants as the build wrote them
// (page_constants.js), then the scripts named, each run once in this
// process's own context, as the page runs them in one script, so that what
// they make compares with the tests' own values.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import vm from 'node:vm';

export const kHostDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'hosts', 'web');

// GAIKAKU_CONSTANTS names the build's page_constants.js; the browser tests
// find it beside the page they open (GAIKAKU_PAGE).
export function constantsPath() {
  if (process.env.GAIKAKU_CONSTANTS) return process.env.GAIKAKU_CONSTANTS;
  if (process.env.GAIKAKU_PAGE) return join(dirname(process.env.GAIKAKU_PAGE), 'generated', 'page_constants.js');
  throw new Error('GAIKAKU_CONSTANTS names no page_constants.js (the browser build writes it in generated/)');
}

// The program's constants, as the page reads them.
export function pageConstants() {
  return vm.runInNewContext(`${readFileSync(constantsPath(), 'utf8')}\n;GaikakuConstants`, {});
}

const loaded = new Set();

// Runs the constants and the scripts named (hosts/web/NAME) not run yet, and
// returns the page's globals by name: loadScripts('page_keys.js').PageKeys.
/**
 * @param {...string} names
 * @returns {Record<string, any>}
 */
export function loadScripts(...names) {
  for (const [name, path] of [['page_constants.js', constantsPath()], ...names.map((n) => [n, join(kHostDir, n)])]) {
    if (loaded.has(name)) continue;
    vm.runInThisContext(readFileSync(path, 'utf8'), { filename: path });
    loaded.add(name);
  }
  return new Proxy({}, { get: (_, global) => vm.runInThisContext(String(global)) });
}

// The acorn module the packer reads scripts with (GAIKAKU_ACORN, else Debian's).
export async function acorn() {
  return import(pathToFileURL(process.env.GAIKAKU_ACORN || '/usr/share/nodejs/acorn/dist/acorn.mjs').href);
}
