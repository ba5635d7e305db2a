// A folder of folders dropped on the page (class_folder.js), on entries made
// as the browsers give them: a folder's entries a batch at a time until an
// empty batch, in no set order; every file named by its path, in the order
// of the paths, and no more files than a class takes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts } from './page_scripts.mjs';

const { ClassFolder, GaikakuConstants } = loadScripts('class_zip.js', 'class_folder.js');

/** A file's entry, whose file holds its path as text. */
const file = (path) => ({
  isFile: true,
  isDirectory: false,
  name: path.split('/').pop(),
  fullPath: `/${path}`,
  file: (ok) => ok(new File([path], 'x')),
});

/** A folder's entry, giving its children two at a time, the last in front. */
const folder = (path, children) => ({
  isFile: false,
  isDirectory: true,
  name: path.split('/').pop(),
  fullPath: `/${path}`,
  createReader: () => {
    const left = [...children];
    return { readEntries: (ok) => setTimeout(() => ok(left.splice(-2, 2))) };
  },
});

describe('a folder dropped', () => {
  test('gives every file in it and in its folders, named by its path, in the order of the paths', async () => {
    const class3 = folder('3組', [
      folder('3組/佐藤', [file('3組/佐藤/b.png'), file('3組/佐藤/a.png')]),
      folder('3組/山田', [file('3組/山田/x.png')]),
      folder('3組/空', []),
      file('3組/メモ.txt'),
      folder('3組/田中', [folder('3組/田中/下書き', [file('3組/田中/下書き/1.png')]), file('3組/田中/2.png')]),
    ]);
    const files = await ClassFolder.files([class3]);
    const expected = [
      '3組/メモ.txt',
      '3組/佐藤/a.png',
      '3組/佐藤/b.png',
      '3組/山田/x.png',
      '3組/田中/2.png',
      '3組/田中/下書き/1.png',
    ];
    assert.deepEqual(
      files.map((f) => f.name),
      expected,
    );
    assert.deepEqual(await Promise.all(files.map((f) => f.text())), expected, 'each name on its own file');
  });

  test('more files than a class takes is one file that says so', async () => {
    const { mostEntries, faults } = GaikakuConstants.archive;
    const many = folder(
      '全校',
      Array.from({ length: mostEntries + 1 }, (_, i) => file(`全校/${i}.png`)),
    );
    const files = await ClassFolder.files([many]);
    assert.deepEqual(
      files.map((f) => [f.name, f.refusal]),
      [['全校', faults.tooManyEntries]],
    );
  });

  test('a drop of files alone is no folder, and a file that cannot be read says so when read', async () => {
    const items = [{ webkitGetAsEntry: () => file('a.png') }, { webkitGetAsEntry: () => null }];
    assert.equal(ClassFolder.dropped(/** @type {any} */ ({ items })), null);
    const broken = { ...file('3組/a.png'), file: (_, fail) => fail(new Error('gone')) };
    const [unreadable] = await ClassFolder.files([folder('3組', [broken])]);
    assert.equal(unreadable.name, '3組/a.png');
    await assert.rejects(unreadable.slice(0, 10).arrayBuffer());
  });
});
