// The page's reader of ZIP archives of hand-ins (class_zip.js), under node,
// which has the browsers' File, TextDecoder and DecompressionStream: the
// files an archive gives and their names, what is refused and for what, as
// gaikaku-replay --summary reads the same archives (tests/zip_archive_test.cpp).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';
import { unicodePathField, zip } from './zip_writer.mjs';

const { ClassZip, GaikakuConstants } = loadScripts('class_zip.js');
const { faults, mostBytes, mostEntries } = GaikakuConstants.archive;

const kSquare = 'space "90" enter up*50 enter "90" enter up*50 enter "90" enter up*50 enter "90" enter up*50\n';

/** @param {Uint8Array} bytes @param {string} [name] */
const fileOf = (bytes, name = 'class.zip') => new File([Uint8Array.from(bytes)], name);

/**
 * What each file of an archive gives: its name, and its text or its fault.
 * @param {Uint8Array} archive
 * @returns {Promise<Array<[string, string | number]>>}
 */
async function read(archive) {
  const files = await ClassZip.files(fileOf(archive));
  return Promise.all(
    files.map(async (file) => {
      try {
        return [file.name, new TextDecoder().decode(await file.slice(0, mostBytes + 1).arrayBuffer())];
      } catch (e) {
        return [file.name, file.refusal];
      }
    }),
  );
}

describe('an archive of hand-ins', () => {
  test('gives its files in its order, named by the archive and their paths, folders left out', async () => {
    const archive = zip([
      { name: '3組/' },
      { name: '3組/山田/', data: '' },
      { name: '3組/山田/square.keys', data: kSquare },
      { name: '3組/佐藤/stored.keys', data: 'space\n', method: 0 },
      { name: 'a.keys', data: '' },
    ]);
    assert.deepEqual(await read(archive), [
      ['class.zip/3組/山田/square.keys', kSquare],
      ['class.zip/3組/佐藤/stored.keys', 'space\n'],
      ['class.zip/a.keys', ''],
    ]);
  });

  test('names: UTF-8 where the archive says so, else code page 932, as the replay reads them', async () => {
    const cp932 = Uint8Array.from([0x33, 0x91, 0x67, 0x2f, 0x8e, 0x52, 0x93, 0x63, 0x2e, 0x6b]);
    /** @type {Array<[import('./zip_writer.mjs').ZipEntry, string]>} */
    const cases = [
      [{ name: '3組/山田.k' }, '3組/山田.k'],
      [{ name: cp932, utf8: false }, '3組/山田.k'],
      [{ name: Uint8Array.from([0xb6, 0xc0, 0xb6, 0xc5]), utf8: false }, 'ｶﾀｶﾅ'],
      [{ name: Uint8Array.from([0x81, 0x60, 0x81, 0x5f]), utf8: false }, '～＼'],
      [{ name: 'plain.k', utf8: false }, 'plain.k'],
      [{ name: '\uFEFFbom.k' }, '\uFEFFbom.k'],
      // The Info-ZIP field of a UTF-8 name stands for the name it was made from.
      [{ name: cp932, utf8: false, extra: unicodePathField(cp932, '佐藤.k') }, '佐藤.k'],
    ];
    const names = (await read(zip(cases.map(([entry]) => ({ ...entry, data: 'x' }))))).map(([name]) => name);
    assert.deepEqual(
      names,
      cases.map(([, name]) => `class.zip/${name}`),
    );
  });

  test('what can do harm is refused for its reason, and the files around it are read', async () => {
    const beyond = 'x'.repeat(mostBytes + 1);
    /** @type {Array<[import('./zip_writer.mjs').ZipEntry, number]>} */
    const cases = [
      [{ name: '../up.keys' }, faults.unsafePath],
      [{ name: 'a/../../up.keys' }, faults.unsafePath],
      [{ name: '/etc/root.keys' }, faults.unsafePath],
      [{ name: 'C:/drive.keys' }, faults.unsafePath],
      [{ name: 'C:drive.keys' }, faults.unsafePath],
      [{ name: 'a\\b.keys' }, faults.unsafePath],
      [{ name: 'large.keys', data: beyond }, faults.tooLarge],
      [{ name: 'said-large.keys', declaredSize: mostBytes + 1 }, faults.tooLarge],
      [{ name: 'locked.keys', encrypted: true }, faults.encrypted],
      [{ name: 'bzip2.keys', method: 12 }, faults.unsupportedMethod],
      [{ name: 'bad-crc.keys', declaredCrc: 0x12345678 }, faults.damagedEntry],
      [{ name: 'stored-lies.keys', method: 0, declaredSize: 3 }, faults.damagedEntry],
      // A bomb: it says it holds a hundred bytes, and inflates past the bound.
      [{ name: 'bomb.keys', data: beyond, declaredSize: 100 }, faults.tooLarge],
    ];
    /** @type {import('./zip_writer.mjs').ZipEntry[]} */
    const entries = [{ name: 'first.keys', data: kSquare }];
    for (const [entry] of cases) entries.push({ data: kSquare, ...entry });
    entries.push({ name: 'last.keys', data: kSquare });
    assert.deepEqual(await read(zip(entries)), [
      ['class.zip/first.keys', kSquare],
      ...cases.map(([entry, fault]) => [`class.zip/${entry.name}`, fault]),
      ['class.zip/last.keys', kSquare],
    ]);
  });

  test('an archive that cannot be read, or holds more than a class, is one file with its reason', async () => {
    const two = zip([
      { name: 'a.keys', data: kSquare },
      { name: 'b.keys', data: kSquare },
    ]);
    const many = zip(Array.from({ length: mostEntries + 1 }, (_, i) => ({ name: String(i), method: 0 })));
    /** @type {Array<[string, Uint8Array, number]>} */
    const cases = [
      ['cut in half', two.subarray(0, two.length / 2), faults.damagedArchive],
      ['a local header and nothing more', new TextEncoder().encode('PK\x03\x04 and nothing'), faults.damagedArchive],
      ['its directory cut', two.subarray(0, two.length - 10), faults.damagedArchive],
      ['a UTF-8 name that is none', zip([{ name: Uint8Array.from([0xff, 0xfe]) }]), faults.damagedArchive],
      ['more entries than a class', many, faults.tooManyEntries],
    ];
    for (const [what, bytes, fault] of cases) assert.deepEqual(await read(bytes), [['class.zip', fault]], what);
  });
});

describe('an archive is told by its bytes', () => {
  const empty = zip([]);
  const stub = new TextEncoder().encode('MZ a program that unpacks itself\n');
  /** @type {Array<[string, Uint8Array, boolean]>} */
  const cases = [
    ['a ZIP under any name', zip([{ name: 'a' }]), true],
    ['an empty archive', empty, true],
    ['one behind a program', Uint8Array.from([...stub, ...empty]), true],
    ['a key script', new TextEncoder().encode(kSquare), false],
    [
      'a picture that ends as an archive does',
      Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 0x1a, 10, ...empty]),
      false,
    ],
    ['an empty file', new Uint8Array(), false],
    ['an end record whose comment does not reach the end', Uint8Array.from([...stub, ...empty, 0x78]), false],
  ];
  for (const [what, bytes, isZip] of cases) {
    test(what, async () => {
      assert.equal(await ClassZip.isZip(fileOf(bytes, 'x.zip')), isZip, 'read from the file');
      assert.equal(await ClassZip.isZip(fileOf(bytes, 'x.zip'), bytes), isZip, 'told from the bytes read already');
    });
  }
});

describe('names that could place a file outside its folder', () => {
  const cases = [
    ['a.png', false],
    ['3組/山田/a.png', false],
    ['a..b.png', false],
    ['./a.png', false],
    ['a/b:c.png', false],
    ['..', true],
    ['../a.png', true],
    ['a/..', true],
    ['a/../b', true],
    ['/a.png', true],
    ['\\a.png', true],
    ['a\\b', true],
    ['C:', true],
    ['C:/a.png', true],
    ['c:a.png', true],
    ['', true],
  ];
  for (const [name, unsafe] of cases) test(JSON.stringify(name), () => assert.equal(ClassZip.unsafe(name), unsafe));
});
