// The functions of the page's program that Asyncify instruments
// (scripts/asyncify-list.mjs): every function from which calls reach a
// suspending import, directly, through the function table by type, or
// through an exception's invoke_* import, and none other.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { linkerName, readProgram, unescapeName, waitingFunctions } from '../../../scripts/asyncify-list.mjs';

// A program as wasm-dis writes it: the host's wait an EM_ASYNC_JS import;
// a lesson that waits through a virtual call (type $i32_=>_none); a
// function that calls one table entry through an invoke with a constant
// index, and one that does so with an index it was given.
const kProgram = String.raw`(module
 (type $i32_=>_none (func (param i32)))
 (type $none_=>_none (func))
 (import "a" "b" (func $PageWait))
 (import "a" "c" (func $PagePresent (param i32)))
 (import "a" "d" (func $invoke_vi (param i32 i32)))
 (table $0 4 4 funcref)
 (elem (i32.const 1) $web::Host::Service\28int\29 $draw\28int\29 $ask\28int\29.1)
 (func $web::Host::Service\28int\29 (param $0 i32)
  (call $PageWait)
 )
 (func $draw\28int\29 (param $0 i32)
  (call $PagePresent
   (local.get $0)
  )
 )
 (func $ask\28int\29.1 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 1)
  )
 )
 (func $lesson (type $none_=>_none)
  (call $ask\28int\29.1
   (i32.const 0)
  )
 )
 (func $drawsOnly
  (call $invoke_vi
   (i32.const 2)
   (i32.const 0)
  )
 )
 (func $invokesAny (param $0 i32)
  (call $invoke_vi
   (local.get $0)
   (i32.const 0)
  )
 )
 (func $quiet
  (call $draw\28int\29
   (i32.const 0)
  )
 )
)
`;
const kLoader = 'var asmLibraryArg={"b":__asyncjs__PageWait,"c":PagePresent,"d":invoke_vi};';

describe('the functions that can wait', () => {
  const found = waitingFunctions(readProgram(kProgram, kLoader));
  /** @type {[string, string, boolean][]} */
  const cases = [
    ['the host, which calls the suspending import', 'web::Host::Service(int)', true],
    ['a virtual call of the same type as a waiting table entry', 'ask(int).1', true],
    ['a direct caller of a function that waits', 'lesson', true],
    ['an invoke of a table entry given by its index, one that waits', 'invokesAny', true],
    ['an invoke of a constant index, a function that never waits', 'drawsOnly', false],
    ['a function that calls only functions that never wait', 'quiet', false],
    ['a function that calls only an import that never suspends', 'draw(int)', false],
  ];
  for (const [what, name, waits] of cases) {
    test(`${what}: ${name}`, () => assert.equal(found.includes(name), waits));
  }
  test('imports are no functions of the list', () => assert.ok(!found.includes('PageWait')));
});

describe('a name', () => {
  const cases = [
    ['web::Host::Service\\28int\\2c\\20char\\29', 'web::Host::Service(int, char)'],
    ['plain', 'plain'],
  ];
  for (const [written, name] of cases) test(`${written} is ${name}`, () => assert.equal(unescapeName(written), name));

  const linker = [
    ['main', 'main'],
    ['f(int, int)', 'f(int, int)'],
    ['~Runs().1', '~Runs()*1'],
    ['g(char const*, unsigned long)', 'g(char const** unsigned long)'],
  ];
  for (const [name, written] of linker) {
    test(`${name} goes to the linker as ${written}`, () => assert.equal(linkerName(name), written));
  }
});
