// Holds the page's scripts to their size: no file over 300 lines and no
// function over 60, so that each stays a module of one idea that can be read
// at once. Functions are found by the TypeScript compiler's parser (the
// tests' pinned package), every kind: declarations, expressions, arrows,
// methods, accessors and constructors, each counted from its first line to
// its last, a function inside another counted on its own as well as in it.
//
//   node scripts/check-page-scripts.mjs [--longest] [FILE...]
//
// FILE: the scripts to check; by default every hosts/web/*.js and *.mjs.
// --longest: also prints each file's length and its longest function.
// Exit status 0 when every file keeps to the sizes, 1 when one does not
// (each finding named by file and line), 2 on a file that cannot be read.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import ts from '../tests/web/node_modules/typescript/lib/typescript.js';

const kMaxFileLines = 300;
const kMaxFunctionLines = 60;
const kRoot = join(dirname(fileURLToPath(import.meta.url)), '..');
const kPageFolder = join(kRoot, 'hosts', 'web');

/**
 * One function of a script: where it starts and how many lines it spans.
 * @typedef {{ name: string, line: number, lines: number }} FunctionSpan
 */

// The page's scripts, by the default of the command line.
function pageScripts() {
  return readdirSync(kPageFolder)
    .filter((name) => name.endsWith('.js') || name.endsWith('.mjs'))
    .sort()
    .map((name) => join(kPageFolder, name));
}

// A file's lines as an editor numbers them: a last line without its
// newline counts, an empty one after the last newline does not.
function lineCount(text) {
  if (text === '') return 0;
  return text.split('\n').length - (text.endsWith('\n') ? 1 : 0);
}

// What a function is called where it is written: its own name, that of
// the variable or property it is given to, the call it is handed to (with
// the call's first words, as a test's title), or "(anonymous)".
function functionName(node, source) {
  if (ts.isConstructorDeclaration(node)) return 'constructor';
  const named = node.name ?? node.parent?.name;
  if (named && ts.isIdentifier(named)) return named.text;
  const call = node.parent;
  if (call && ts.isCallExpression(call)) {
    const title = call.arguments.find((a) => ts.isStringLiteralLike(a) || ts.isTemplateLiteral(a));
    const words = title ? ` ${title.getText(source).slice(0, 40)}` : '';
    return `(given to ${call.expression.getText(source)}${words})`;
  }
  return '(anonymous)';
}

/**
 * Every function of a script, in the order they start.
 * @param {string} path
 * @param {string} text
 * @returns {FunctionSpan[]}
 */
function functionSpans(path, text) {
  const source = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, ts.ScriptKind.JS);
  /** @type {FunctionSpan[]} */
  const spans = [];
  const lineOf = (position) => source.getLineAndCharacterOfPosition(position).line + 1;
  const visit = (node) => {
    if (ts.isFunctionLike(node) && 'body' in node && node.body) {
      const line = lineOf(node.getStart(source));
      spans.push({ name: functionName(node, source), line, lines: lineOf(node.getEnd()) - line + 1 });
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return spans;
}

/**
 * What is wrong with one script's size, one line a finding.
 * @param {string} path
 * @param {string} text
 * @returns {string[]}
 */
function sizeFindings(path, text) {
  const shown = relative(kRoot, path);
  const findings = [];
  const lines = lineCount(text);
  if (lines > kMaxFileLines) findings.push(`${shown}: ${lines} lines, over the ${kMaxFileLines} a script may have`);
  for (const span of functionSpans(path, text)) {
    if (span.lines > kMaxFunctionLines) {
      findings.push(
        `${shown}:${span.line}: function ${span.name} has ${span.lines} lines, over the ${kMaxFunctionLines} ` +
          'a function may have',
      );
    }
  }
  return findings;
}

// A file's length and its longest function, for --longest.
function longestLine(path, text) {
  const longest = functionSpans(path, text).reduce((a, b) => (b.lines > a.lines ? b : a), {
    name: '-',
    line: 0,
    lines: 0,
  });
  const where = longest.lines ? ` at line ${longest.line}` : '';
  return `${relative(kRoot, path)}: ${lineCount(text)} lines; longest function ${longest.name}, ${longest.lines} lines${where}`;
}

function main(args) {
  const showLongest = args.includes('--longest');
  const named = args.filter((a) => a !== '--longest');
  const paths = named.length > 0 ? named.map((p) => resolve(p)) : pageScripts();
  let findings = 0;
  for (const path of paths) {
    let text;
    try {
      text = readFileSync(path, 'utf8');
    } catch (error) {
      console.error(`check-page-scripts: cannot read ${path}: ${error.message}`);
      return 2;
    }
    if (showLongest) console.log(longestLine(path, text));
    for (const finding of sizeFindings(path, text)) {
      console.error(finding);
      findings++;
    }
  }
  return findings > 0 ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
