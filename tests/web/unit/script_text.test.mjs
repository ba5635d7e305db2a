// The page's scripts as the packed page carries them (script_text.mjs):
// without comments and extra blanks, every token as it was.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { compactScript } from '../../../hosts/web/script_text.mjs';
import { acorn } from './page_scripts.mjs';

const parser = await acorn();
const compact = (source) => compactScript(parser, source, 'test.js');

describe('a script compacted', () => {
  const cases = [
    [
      'comments go, a line break stays where one was',
      'const a = 1; // one\n\n  /* two */ const b = 2;\n',
      'const a = 1;\nconst b = 2;',
    ],
    ['a block comment within a line leaves a space', 'a =/* x */b;', 'a = b;'],
    [
      'a block comment over lines leaves a line break',
      'function f() { return /*\n*/ value; }',
      'function f() { return\nvalue; }',
    ],
    ['tokens that touch stay touching', 'f(a,b)[0]', 'f(a,b)[0]'],
    ['a string that holds comment marks', 'const s = "// not /* a comment */";', 'const s = "// not /* a comment */";'],
    [
      'a regular expression that holds them',
      'x = /\\/\\/|\\/\\*[/]*/g.test(y); // z',
      'x = /\\/\\/|\\/\\*[/]*/g.test(y);',
    ],
    ['a division beside one', 'x = a / b / c; /* d */', 'x = a / b / c;'],
    [
      'a template, its blanks and its expressions',
      'const t = `a  // b\n  ${ "/*" + c /* d */ }  */`;',
      'const t = `a  // b\n  ${ "/*" + c }  */`;',
    ],
    ['indentation and blank lines go', 'if (a) {\n\n    b();\n  }\n', 'if (a) {\nb();\n}'],
    ['a script of comments only is empty', '// nothing\n/* at all */\n', ''],
  ];
  for (const [what, source, expected] of cases) {
    test(what, () => assert.equal(compact(source), expected));
  }

  test('a line break that ends a statement is kept', () => {
    // Without it, "a = b" and "(c)" would be one call.
    assert.equal(compact('a = b\n// c\n(c)'), 'a = b\n(c)');
  });

  test('a script that does not parse is refused, by its name', () => {
    assert.throws(() => compact('const = 1;'), /^Error: test\.js: /);
  });
});
