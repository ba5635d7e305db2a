// The page's scripts as the packed page carries them: every token as the
// source writes it, without the comments and with the blanks between tokens
// cut to one character, a line break where there was one (automatic
// semicolons stay where they were). The scripts are read by acorn, the
// parser Emscripten's JavaScript optimizer uses, so that a string, a
// template or a regular expression that looks like a comment is never cut;
// and the result is read again and must give the same tokens.

/**
 * @typedef {object} Token
 * @property {{ label: string }} type
 * @property {number} start
 * @property {number} end
 */

/** @typedef {{ start: number, end: number }} Span */

const kLineBreak = /[\n\r\u2028\u2029]/;

/**
 * @param {any} acorn the acorn module
 * @param {string} source
 * @param {string} name the script's name, for a message
 * @returns {{ tokens: Token[], comments: Span[] }} the script's tokens (the end left out) and comments
 */
export function tokensOf(acorn, source, name) {
  /** @type {Token[]} */
  const tokens = [];
  /** @type {Span[]} */
  const comments = [];
  try {
    acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script', onToken: tokens, onComment: comments });
  } catch (e) {
    throw new Error(`${name}: ${/** @type {Error} */ (e).message}`);
  }
  return { tokens: tokens.filter((t) => t.type !== acorn.tokTypes.eof), comments };
}

/**
 * What stands between two tokens: a line break where the gap held one (in a
 * blank or in a comment), one space where it held anything else, nothing
 * where the tokens touch.
 * @param {string} gap the source between the tokens
 * @returns {string}
 */
function separator(gap) {
  if (kLineBreak.test(gap)) return '\n';
  return gap === '' ? '' : ' ';
}

/**
 * The gaps of a script, each the source between two tokens (and before the
 * first, after the last), held to be nothing but blanks and comments.
 * @param {string} source
 * @param {Token[]} tokens
 * @param {Span[]} comments
 * @param {string} name
 * @returns {string[]} one more gap than there are tokens
 */
function gapsOf(source, tokens, comments, name) {
  const gaps = [];
  let comment = 0;
  let from = 0;
  for (const next of [...tokens, { start: source.length, end: source.length }]) {
    let blanks = '';
    let at = from;
    for (; comment < comments.length && comments[comment].end <= next.start; comment++) {
      blanks += source.slice(at, comments[comment].start);
      at = comments[comment].end;
    }
    blanks += source.slice(at, next.start);
    if (/\S/.test(blanks)) {
      throw new Error(`${name}: "${blanks.trim()}" between two tokens is neither blank nor comment`);
    }
    gaps.push(source.slice(from, next.start));
    from = next.end;
  }
  return gaps;
}

/**
 * @param {any} acorn
 * @param {string} source a classic script
 * @param {string} name its name, for a message
 * @returns {string} the script without its comments and extra blanks
 */
export function compactScript(acorn, source, name) {
  const { tokens, comments } = tokensOf(acorn, source, name);
  const gaps = gapsOf(source, tokens, comments, name);
  const out = tokens.map((t, i) => (i > 0 ? separator(gaps[i]) : '') + source.slice(t.start, t.end)).join('');
  sameTokens(acorn, source, out, name);
  return out;
}

/**
 * Holds the compacted script to the source: the same tokens, in the same order.
 * @param {any} acorn
 * @param {string} source
 * @param {string} compacted
 * @param {string} name
 */
function sameTokens(acorn, source, compacted, name) {
  const before = tokensOf(acorn, source, name).tokens;
  const after = tokensOf(acorn, compacted, `${name}, compacted`).tokens;
  /** @param {string} text @param {Token} t */
  const word = (text, t) => `${t.type.label} ${text.slice(t.start, t.end)}`;
  const differs = before.findIndex((t, i) => !after[i] || word(source, t) !== word(compacted, after[i]));
  if (differs >= 0 || before.length !== after.length) {
    throw new Error(`${name}: compacting changed its tokens from token ${differs >= 0 ? differs : before.length}`);
  }
}
