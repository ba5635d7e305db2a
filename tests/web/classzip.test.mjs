/// <reference path="./page_globals.d.ts" />
// A class's hand-ins as they come from a learning site: one ZIP archive of
// forty pictures chosen with 画像を開く gives the cards of the forty files
// and the CSV of gaikaku-replay --summary of the archive, byte for byte; a
// folder of folders, one a pupil, dropped on the page gives the cards of its
// files; and an empty file says what any unreadable file says, opened alone
// or among others. Every step waits for a state of the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { before, describe, test } from 'node:test';

import { allDrawn, cardPlayed, makeClass } from './class_files.mjs';
import { canvasRgb, differingPixels, replayRgb, scratchFolder, textOf, usePage, waitUntilWaiting } from './support.mjs';
import { zip } from './unit/zip_writer.mjs';

// The code page 932 bytes of the characters of the class's names, for the
// names an archive of Japanese Windows holds.
const kCp932 = new Map([
  ['組', [0x91, 0x67]],
  ['番', [0x94, 0xd4]],
  ['メ', [0x83, 0x81]],
  ['モ', [0x83, 0x82]],
  ['空', [0x8b, 0xf3]],
]);
const cp932 = (name) => Uint8Array.from([...name].flatMap((c) => kCp932.get(c) ?? [c.charCodeAt(0)]));

// What every card shows, in the order of the files: its name and what its
// numbers or its refusal say.
const cardsShown = (page) =>
  page.evaluate(() =>
    [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#class-grid .card'))]
      .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
      .map((card) => ({
        name: card.querySelector('.name').textContent,
        shown: [...card.querySelectorAll('[data-field]')].map((field) => field.textContent).join('|'),
      })),
  );

// The cards of files opened in a fresh page, and the CSV the page downloads.
async function cardsOf(page, open, count) {
  await open();
  await allDrawn(page, count);
  const file = await page.download(() => page.click('#class-csv'));
  return { cards: await cardsShown(page), csv: file.bytes };
}

const browser = usePage();
const withPage = (body) => browser.withPage({}, body);

let school;
let archive;
before(() => {
  school = makeClass(40);
  // The archive a learning site gives: a folder of the class, the names of
  // half the files in UTF-8 and of the others in code page 932, as Windows
  // writes them, some stored and some deflated.
  /** @type {import('./unit/zip_writer.mjs').ZipEntry[]} */
  const entries = [{ name: '3組/' }];
  school.names.forEach((name, i) => {
    const data = readFileSync(join(school.dir, name));
    const path = `3組/${name}`;
    entries.push(i % 2 ? { name: cp932(path), utf8: false, data } : { name: path, data, method: i % 3 ? 8 : 0 });
  });
  const dir = scratchFolder('gaikaku-classzip-');
  const path = join(dir, 'class.zip');
  writeFileSync(path, zip(entries));
  const summary = spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', 'class.zip'], { cwd: dir });
  assert.equal(summary.status, 1, `--summary of the archive refuses the two files: ${summary.stderr}`);
  archive = { path, csv: summary.stdout };
});

// A card's name without the place it came from.
const withoutPlace = (cards) => cards.map(({ name, shown }) => ({ name: basename(name), shown }));

describe('a class in one archive', () => {
  test('a ZIP of forty pictures gives the cards of the forty files and the CSV of --summary of the archive', async () => {
    let files;
    await withPage(async (page) => {
      files = await cardsOf(page, () => page.setFiles('#chooser', school.paths), school.names.length);
    });
    await withPage(async (page) => {
      const zipped = await cardsOf(page, () => page.setFiles('#chooser', archive.path), school.names.length);
      assert.deepEqual(
        zipped.cards.map((c) => c.name),
        school.names.map((name) => `class.zip/3組/${name}`),
        'the cards are named by the archive and their paths in it',
      );
      assert.deepEqual(withoutPlace(zipped.cards), withoutPlace(files.cards), 'the cards of the archive');
      assert.ok(zipped.csv.equals(archive.csv), `the CSV differs from --summary class.zip:\n${zipped.csv}`);
      // A card of the archive opens into the lesson as a picture's card
      // does: its file inflated again, its keys played to the end.
      await page.click('#class-grid .card[data-index="0"]');
      await cardPlayed(page);
      const played = differingPixels(await canvasRgb(page), replayRgb(school.scripts.get(school.names[0])));
      assert.equal(played, 0, 'pixels of the opened card differing from the replay of its picture');
    });
  });

  test('a folder of folders dropped gives the cards of its files, named by their paths', async () => {
    await withPage(async (page) => {
      const pupils = school.names.slice(0, 6);
      // The folders as the browser's entries give them, a few entries a
      // batch, each folder ending with an empty batch; the drop a DragEvent
      // carrying them, which is what a folder dropped from the desktop is
      // to the page (no driver drops a real folder).
      await page.evaluate(
        ([names, datas]) => {
          const file = (path, data) => {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            return {
              isFile: true,
              isDirectory: false,
              name: path.split('/').pop(),
              fullPath: `/${path}`,
              file: (ok) => ok(new File([bytes], 'x')),
            };
          };
          const folder = (path, children) => ({
            isFile: false,
            isDirectory: true,
            name: path.split('/').pop(),
            fullPath: `/${path}`,
            createReader: () => {
              const left = [...children].reverse();
              return { readEntries: (ok) => setTimeout(() => ok(left.splice(-2, 2).reverse())) };
            },
          });
          const pupilsOf = names.map((name, i) => folder(`3組/生徒${i}`, [file(`3組/生徒${i}/${name}`, datas[i])]));
          const items = [{ webkitGetAsEntry: () => folder('3組', pupilsOf) }];
          const drop = new Event('drop', { bubbles: true, cancelable: true });
          Object.defineProperty(drop, 'dataTransfer', { value: { items, files: [] } });
          document.dispatchEvent(drop);
        },
        [pupils, pupils.map((name) => readFileSync(join(school.dir, name)).toString('base64'))],
      );
      await allDrawn(page, pupils.length);
      const cards = await cardsShown(page);
      assert.deepEqual(
        cards.map((c) => c.name),
        pupils.map((name, i) => `3組/生徒${i}/${name}`),
      );
    });
  });
});

describe('an empty file', () => {
  const empty = () => {
    const path = join(scratchFolder('gaikaku-classzip-'), '空.png');
    writeFileSync(path, '');
    return path;
  };

  test('opened alone, says what an unreadable file says', async () => {
    await withPage(async (page) => {
      await waitUntilWaiting(page);
      await page.setFiles('#chooser', empty());
      await page.waitFor(() => document.getElementById('message').textContent !== '');
      assert.equal(await textOf(page, '#message'), 'このファイルは読めません。');
    });
  });

  test('among others, its card says what an unreadable file says, as --summary does', async () => {
    await withPage(async (page) => {
      const path = empty();
      await page.setFiles('#chooser', [path, school.paths[0]]);
      await allDrawn(page, 2);
      const [card] = await cardsShown(page);
      assert.deepEqual(card, { name: '空.png', shown: '読めません：ファイルを読めません' });
      const native = spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', '空.png'], { cwd: join(path, '..') });
      assert.match(native.stdout.toString('utf8'), /\r\n空\.png,,,,,,ファイルを読めません\r\n$/);
    });
  });
});
