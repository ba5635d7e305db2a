// The boundary between the program and the page, held to one list on each
// side when the page is packed, so that a name added on one side and not the
// other fails the build:
// - the calls of the EM_JS block (web_host.cpp), as the program's loader
//   holds them, and the answers of GaikakuPage (page_calls.js);
// - the class table's exports (summary_exports.cpp), as the program's
//   loader names them, and the worker's calls of them;
// - the program's constants (page_constants.js, written from the C++) and
//   every one a script reads, and the class table's texts and the worker's.
import vm from 'node:vm';

/**
 * A script, by its name.
 * @typedef {object} Script
 * @property {string} name
 * @property {string} text
 */

/**
 * @param {string} loader the program's loader, with the bodies of its EM_JS calls
 * @returns {Set<string>} the names the program calls of GaikakuPage
 */
export function programCalls(loader) {
  return new Set([...loader.matchAll(/\bGaikakuPage\.([A-Za-z_$][\w$]*)/g)].map((m) => m[1]));
}

/**
 * @param {string} callsScript the script that defines PageCalls
 * @returns {Set<string>} the names its answers go by
 */
export function pageAnswers(callsScript) {
  const calls = vm.runInNewContext(`${callsScript}\n;PageCalls`, {});
  // Parts that answer anything: the answers are made, never called.
  /** @type {any} */
  const part = new Proxy(() => {}, { get: () => part, apply: () => part });
  return new Set(Object.keys(calls.create(part)));
}

/**
 * @param {string} loader the program's loader
 * @returns {Set<string>} the names the loader gives the program's exports
 *     (_SummaryRun), which it maps to the WebAssembly's own, shorter ones
 */
export function programExports(loader) {
  return new Set([...loader.matchAll(/\bModule\["(_[A-Za-z_$][\w$]*)"\]\s*=/g)].map((m) => m[1]));
}

/**
 * Visits every node of a tree that acorn made.
 * @param {any} node
 * @param {(node: any) => void} visit
 */
function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const [key, value] of Object.entries(node)) {
    if (key === 'type') continue;
    if (Array.isArray(value)) value.forEach((child) => walk(child, visit));
    else if (value && typeof value === 'object') walk(value, visit);
  }
}

/**
 * @param {any} node
 * @returns {string[] | null} the names after GaikakuConstants in a chain
 *     GaikakuConstants.a.b (an empty list for GaikakuConstants itself), or null
 */
function constantsChain(node) {
  if (node.type === 'Identifier') return node.name === 'GaikakuConstants' ? [] : null;
  if (node.type !== 'MemberExpression' || node.computed) return null;
  const chain = constantsChain(node.object);
  return chain && [...chain, node.property.name];
}

/**
 * @param {any} acorn
 * @param {Script} script
 * @returns {{ names: string[][], members: Set<string> }} the constants the
 *     script reads (each as its chain of names, destructured ones too), and
 *     every member name it reads of anything
 */
export function namesRead(acorn, script) {
  const tree = acorn.parse(script.text, { ecmaVersion: 'latest', sourceType: 'script' });
  /** @type {string[][]} */
  const names = [];
  const members = new Set();
  walk(tree, (node) => {
    if (node.type === 'MemberExpression' && !node.computed) members.add(node.property.name);
    const chain = constantsChain(node);
    if (chain && chain.length > 0) names.push(chain);
    if (node.type !== 'VariableDeclarator' || !node.init || node.id.type !== 'ObjectPattern') return;
    const from = constantsChain(node.init);
    if (!from) return;
    for (const property of node.id.properties) {
      if (property.type === 'Property' && !property.computed) names.push([...from, property.key.name]);
    }
  });
  return { names, members };
}

/**
 * @param {string} constantsScript page_constants.js
 * @returns {any} the constants it defines
 */
export function constantsOf(constantsScript) {
  return vm.runInNewContext(`${constantsScript}\n;GaikakuConstants`, {});
}

/**
 * @param {Set<string>} one
 * @param {Set<string>} other
 * @returns {string[]} the names of one that other lacks, sorted
 */
function lacking(one, other) {
  return [...one].filter((name) => !other.has(name)).sort();
}

/**
 * The faults of the boundary, each a line that says where it is.
 * @param {any} acorn
 * @param {{ loader: string, constants: string, calls: string, page: Script[], worker: Script[] }} sides
 * @returns {string[]}
 */
export function boundaryFaults(acorn, sides) {
  const faults = [];
  const calls = programCalls(sides.loader);
  const answers = pageAnswers(sides.calls);
  for (const name of lacking(calls, answers)) {
    faults.push(`the program calls GaikakuPage.${name}, which the page does not answer`);
  }
  for (const name of lacking(answers, calls)) {
    faults.push(`the page answers GaikakuPage.${name}, which the program never calls`);
  }
  // The class table's exports are the program's names that start with
  // Summary, as the loader names them (_SummaryRun).
  const exported = new Set([...programExports(sides.loader)].filter((n) => n.startsWith('_Summary')));
  const workerReads = sides.worker.map((script) => namesRead(acorn, script));
  const called = new Set(workerReads.flatMap((read) => [...read.members]).filter((n) => n.startsWith('_Summary')));
  for (const name of lacking(called, exported)) {
    faults.push(`the worker calls ${name}, which the program does not export`);
  }
  for (const name of lacking(exported, called)) {
    faults.push(`the program exports ${name}, which the worker never calls`);
  }
  faults.push(...constantFaults(acorn, sides, workerReads));
  return faults;
}

/**
 * @param {any} acorn
 * @param {{ constants: string, page: Script[], worker: Script[] }} sides
 * @param {{ names: string[][] }[]} workerReads
 * @returns {string[]} the constants read that the program does not define,
 *     and the class table's texts that the worker never reads
 */
function constantFaults(acorn, sides, workerReads) {
  const constants = constantsOf(sides.constants);
  const faults = [];
  const scripts = [...sides.page, ...sides.worker];
  const reads = [...sides.page.map((script) => namesRead(acorn, script)), ...workerReads];
  reads.forEach((read, i) => {
    for (const chain of read.names) {
      /** @type {any} */
      let value = constants;
      for (const name of chain) value = value === undefined || value === null ? undefined : value[name];
      if (value !== undefined) continue;
      faults.push(`${scripts[i].name} reads GaikakuConstants.${chain.join('.')}, which the program does not define`);
    }
  });
  const texts = workerReads.flatMap((read) => read.names).filter((chain) => chain[0] === 'summaryTexts');
  const textsRead = new Set(texts.map((chain) => chain[1]));
  for (const name of lacking(new Set(Object.keys(constants.summaryTexts || {})), textsRead)) {
    faults.push(`the program gives the class table's text ${name}, which the worker never reads`);
  }
  return faults;
}
