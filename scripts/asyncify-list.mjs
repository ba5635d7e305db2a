// The functions of the page's program that can be on the stack while it
// waits for the page: every function from which a chain of calls reaches
// one of the imports that suspend the program (EM_ASYNC_JS in
// hosts/web/web_host.cpp). Only these are instrumented by Asyncify; the
// rest of the program runs as plain WebAssembly.
//
//   node asyncify-list.mjs --wat calls.wat --loader calls.js [--check list.txt] [--out found.txt]
//                          [--linker-list only.txt]
//
// calls.wat is the program linked without Asyncify, with function names
// (wasm-dis of the build's gaikaku_web_calls.wasm), which at that point is
// the program Asyncify is given; calls.js its loader, which names the
// page's functions behind the imports. A call through the function table
// (a virtual call, a std::function) may reach any function of the table of
// the same type, and so may an exception's invoke_* import, whose type its
// name spells; the other imports never call back into the program while it
// could wait. With --check, the committed list must be exactly the found
// one: a wait reached from a new place fails the build instead of breaking
// the page when it happens, and a function no longer on a waiting path
// goes from the list. --linker-list then writes the list as emcc's
// -sASYNCIFY_ONLY=@FILE reads it (which takes "." for a space and "," for a
// list's separator): a name that holds either is written as a pattern, each
// of them a "*".

import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

/** The loader's imports that suspend the program, besides EM_ASYNC_JS (__asyncjs__). */
const kSuspending = /^(__asyncjs__|emscripten_sleep$|emscripten_wget|emscripten_idb_|emscripten_lazy_load_code$)/;
/**
 * Functions of the C library whose calls through the table reach only the
 * C library's own functions: a stream's read and write (the program opens
 * no stream of its own, so these are the library's string and console
 * streams), the formatter of a float and the reader of a long double
 * argument. By type alone their calls could reach the host's Service, which
 * would instrument all of printf and strtof for every number the lesson
 * prints.
 */
const kLibraryPointerCallers = new Set(['__vfprintf_internal', 'out', '__shgetc', 'printf_core', 'pop_arg']);
/** WebAssembly value types by the letters of an invoke_* import's name. */
const kLetters = { v: null, i: 'i32', j: 'i64', f: 'f32', d: 'f64' };

/**
 * @param {string[]} argv
 * @returns {Record<string, string>}
 */
function parseArguments(argv) {
  /** @type {Record<string, string>} */
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const needed of ['wat', 'loader']) if (!options[needed]) throw new Error(`--${needed} is missing`);
  return options;
}

/**
 * A name as the compiler wrote it: the text format escapes what is not
 * plain (\28 for "(", \20 for a space), and Asyncify's lists take names as
 * written.
 * @param {string} name
 * @returns {string}
 */
export function unescapeName(name) {
  return name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
}

/**
 * @param {string} params the text of a function type's params and result
 * @returns {string} the type as "params -> result"
 */
function signature(params) {
  const of = (/** @type {string} */ word) =>
    [...params.matchAll(new RegExp(`\\(${word} ([^)]*)\\)`, 'g'))]
      .map((m) => m[1].replace(/^\$\S+ /, '').trim())
      .join(' ');
  return `${of('param')} -> ${of('result')}`;
}

/**
 * @param {string} name an invoke_* import's JavaScript name
 * @returns {string | null} the type of the functions it calls through the table
 */
function invokeTarget(name) {
  const letters = /^invoke_([vijfd]+)$/.exec(name)?.[1];
  if (!letters) return null;
  const types = [...letters].map((l) => kLetters[/** @type {keyof typeof kLetters} */ (l)]);
  const result = types[0] ?? '';
  return `${types.slice(1).join(' ')} -> ${result}`;
}

/**
 * Reads the program's functions, imports, table and calls.
 * @param {string} wat
 * @param {string} loader
 */
export function readProgram(wat, loader) {
  /** @type {Map<string, string>} */
  const types = new Map();
  /** @type {Map<string, string>} the type of every function and import, by name */
  const typeOf = new Map();
  /** @type {Map<string, string>} the loader's name of every import */
  const imported = new Map();
  /** @type {Map<string, { direct: Set<string>, indirect: Set<string>, invoked: Set<number> }>} */
  const functions = new Map();
  /** @type {string[]} */
  let table = [];
  // The loader hands the imports over as { minified: function }.
  const jsName = new Map([...loader.matchAll(/"([\w$]+)":([\w$]+)/g)].map((m) => [m[1], m[2]]));
  let current = null;
  /** An invoke_* call whose first operand, the table index, is on the next line. */
  let invoking = '';
  let tableStart = 0;
  for (const line of wat.split('\n')) {
    if (current && invoking) {
      // Most invokes call one known function: the index is a constant.
      const index = /^\s*\(i32\.const (\d+)\)$/.exec(line);
      if (index) current.invoked.add(Number(index[1]));
      else current.direct.add(invoking);
      invoking = '';
    }
    let m;
    if ((m = /^ \(type \$(\S+) \(func(.*)\)\)$/.exec(line))) {
      types.set(m[1], signature(m[2]));
    } else if ((m = /^ \(import "[^"]*" "([^"]*)" \(func \$(\S+)(.*)\)\)$/.exec(line))) {
      imported.set(m[2], jsName.get(m[1]) ?? m[1]);
      typeOf.set(m[2], signature(m[3]));
      current = null;
    } else if ((m = /^ \(func \$(\S+)(.*)$/.exec(line))) {
      current = { direct: new Set(), indirect: new Set(), invoked: new Set() };
      functions.set(m[1], current);
      typeOf.set(m[1], signature(m[2]));
    } else if ((m = /^ \(elem \(i32\.const (\d+)\) (.*)\)$/.exec(line))) {
      tableStart = Number(m[1]);
      table = m[2].split(' ').map((n) => n.slice(1));
    } else if (/^ \(/.test(line)) {
      current = null;
    } else if (current) {
      const invoke = /\(call \$(\S+)$/.exec(line);
      if (invoke && /^(legalimport\$)?invoke_/.test(invoke[1])) invoking = invoke[1];
      else for (const call of line.matchAll(/\(call \$(\S+?)(?=[\s)]|$)/g)) current.direct.add(call[1]);
      for (const call of line.matchAll(/\(call_indirect \(type \$(\S+?)\)/g))
        current.indirect.add(types.get(call[1]) ?? '');
    }
  }
  return { typeOf, imported, functions, table, tableStart };
}

/**
 * @param {ReturnType<typeof readProgram>} program
 * @returns {string[]} the functions that can be on the stack while the program waits, sorted, as written
 */
export function waitingFunctions(program) {
  const { typeOf, imported, functions, table, tableStart } = program;
  /** @type {Map<string, string[]>} the functions of the table, by type */
  const byType = new Map();
  for (const name of table) byType.set(typeOf.get(name) ?? '', [...(byType.get(typeOf.get(name) ?? '') ?? []), name]);
  /** @param {string} name @returns {string[]} what a call of name may run */
  const callees = (name) => {
    const js = imported.get(name);
    if (js === undefined) return [name];
    const target = invokeTarget(js.replace(/^legalimport\$/, ''));
    return target === null ? [name] : (byType.get(target) ?? []);
  };
  /** @type {Map<string, Set<string>>} who calls each function, directly or through the table */
  const callers = new Map();
  const add = (/** @type {string} */ callee, /** @type {string} */ caller) =>
    callers.set(callee, (callers.get(callee) ?? new Set()).add(caller));
  for (const [name, body] of functions) {
    for (const callee of body.direct) for (const target of [callee, ...callees(callee)]) add(target, name);
    if (!kLibraryPointerCallers.has(name)) {
      for (const type of body.indirect) for (const target of byType.get(type) ?? []) add(target, name);
    }
    for (const index of body.invoked) {
      const target = table[index - tableStart];
      if (target === undefined) throw new Error(`${unescapeName(name)} invokes ${index}, outside the table`);
      add(target, name);
    }
  }
  const waiting = new Set([...imported].filter(([, js]) => kSuspending.test(js)).map(([name]) => name));
  const pending = [...waiting];
  while (pending.length > 0) {
    for (const caller of callers.get(/** @type {string} */ (pending.pop())) ?? []) {
      if (!waiting.has(caller)) {
        waiting.add(caller);
        pending.push(caller);
      }
    }
  }
  return [...waiting]
    .filter((name) => functions.has(name))
    .map(unescapeName)
    .sort();
}

/**
 * @param {string} name
 * @returns {string} the name as emcc's list takes it, a pattern where it must be one
 */
export function linkerName(name) {
  return /[.*]/.test(name) ? name.replace(/[.,]/g, '*') : name;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const found = waitingFunctions(readProgram(readFileSync(options.wat, 'utf8'), readFileSync(options.loader, 'utf8')));
  if (found.length === 0) throw new Error(`${options.wat}: no function waits; is it the page's program?`);
  const text = `${found.join('\n')}\n`;
  if (options.out) writeFileSync(options.out, text);
  if (!options.check) {
    if (!options.out) process.stdout.write(text);
    return;
  }
  const listed = readFileSync(options.check, 'utf8')
    .split('\n')
    .filter((l) => l !== '' && !l.startsWith('#'));
  const missing = found.filter((name) => !listed.includes(name));
  const extra = listed.filter((name) => !found.includes(name));
  if (missing.length === 0 && extra.length === 0) {
    if (options['linker-list']) writeFileSync(options['linker-list'], `${listed.map(linkerName).join('\n')}\n`);
    return;
  }
  const lines = [
    `${options.check} is not the list of the functions that can wait:`,
    ...missing.map((name) => `  + ${name}`),
    ...extra.map((name) => `  - ${name}`),
    options.out ? `The found list is ${options.out}; copy it over the committed one once the change is meant.` : '',
  ];
  throw new Error(lines.join('\n'));
}

// Run as a program; imported by its test, it only lends its functions.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  try {
    main();
  } catch (e) {
    process.stderr.write(`asyncify-list: ${/** @type {Error} */ (e).message}\n`);
    process.exitCode = 1;
  }
}
