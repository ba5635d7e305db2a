// The class view: forty pictures opened at once, each card's numbers held
// to the row gaikaku-replay --summary makes of the same file, the CSV to its
// bytes, the page kept responsive while they are read, and a card opened
// into the lesson drawn as the replay draws its picture. Every step waits
// for a state of the page, never for a time.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeClass } from './class_files.mjs';
import {
  canvasRgb, decodePng, differingPixels, engineDriver, focusOn, kHeight, kWidth, replayRgb, textOf, typeKeys,
  waitUntilWaiting, withPageOn,
} from './support.mjs';

// The longest a task of the page may take while the cards are made.
const kLongestTaskMs = 50;

// The records of a CSV text, quoted fields and all.
function csvRecords(text) {
  const records = [];
  let record = [];
  let fieldText = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        fieldText += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        fieldText += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      record.push(fieldText);
      fieldText = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      record.push(fieldText);
      records.push(record);
      record = [];
      fieldText = '';
      i++;
    } else {
      fieldText += c;
    }
  }
  return records;
}

// The files made in the page as window.classFiles, their bytes sent as
// base64, which every driver carries as one string.
async function makeFilesInPage(page, names, paths) {
  await page.evaluate(([data, fileNames]) => {
    window.classFiles = data.map((base64, i) => {
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
      return new File([bytes], fileNames[i]);
    });
  }, [paths.map((p) => readFileSync(p).toString('base64')), names]);
}

// What every card shows, in the order of the files.
const cardsShown = (page) => page.evaluate(() => [...document.querySelectorAll('#class-grid .card')]
  .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
  .map((card) => {
    const value = (name) => card.querySelector(`[data-field="${name}"]`)?.textContent ?? null;
    return { name: card.querySelector('.name').textContent, sides: value('sides'), closed: value('closed'),
      sum: value('sum'), refusal: value('refusal') };
  }));

const cardOrder = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#class-grid .card')].map((card) => card.querySelector('.name').textContent));

const allDrawn = (page, count) => page.waitFor((n) => GaikakuClassView.stats.drawn === n &&
  !document.getElementById('class-csv').disabled, count);

// Drops the class's files on the page while the page records, from inside,
// the gaps between the ticks of a MessageChannel that posts to itself (in
// every engine) and, where the engine reports them, its long tasks; both
// stop when the last card is drawn. The files are made in the page first,
// so that the task of the drop holds the page's own work alone (the
// chooser's files are made by the driver in the task that opens them).
async function dropClassWatched(page, names, paths) {
  await makeFilesInPage(page, names, paths);
  await page.evaluate(() => {
    const watch = { longestGap: 0, longTasks: 0, ticks: 0 };
    window.classWatch = watch;
    if (typeof PerformanceObserver !== 'undefined' &&
        (PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      watch.observer = new PerformanceObserver((list) => {
        watch.longTasks += list.getEntries().length;
      });
      watch.observer.observe({ type: 'longtask' });
    }
    const channel = new MessageChannel();
    let last = performance.now();
    channel.port1.onmessage = () => {
      const now = performance.now();
      if (now - last > watch.longestGap) {
        watch.longestGap = now - last;
        watch.longestAfter = GaikakuClassView.stats.drawn;
      }
      last = now;
      watch.ticks++;
      const stats = GaikakuClassView.stats;
      if (stats.total > 0 && stats.drawn === stats.total) {
        watch.observer?.disconnect();
        watch.done = true;
        return;
      }
      channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
  });
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    for (const file of window.classFiles) transfer.items.add(file);
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await page.waitFor(() => window.classWatch.done === true);
  return page.evaluate(() => ({ ...window.classWatch, observer: undefined }));
}

// The picture of a card, as RGB, read back from its canvas.
const cardRgb = (page, name) => page.evaluate((fileName) => {
  const card = [...document.querySelectorAll('#class-grid .card')]
    .find((c) => c.querySelector('.name').textContent === fileName);
  const shown = card.querySelector('canvas');
  const copy = document.createElement('canvas');
  copy.width = shown.width;
  copy.height = shown.height;
  const context = copy.getContext('2d');
  context.drawImage(shown, 0, 0);
  const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
  const rgb = [];
  for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
  return { width: copy.width, height: copy.height, rgb };
}, name);

// A screen at half its size, each pixel the rounded mean of two by two.
function halved(rgb) {
  const out = Buffer.alloc((kWidth / 2) * (kHeight / 2) * 3);
  for (let y = 0; y < kHeight / 2; y++) {
    for (let x = 0; x < kWidth / 2; x++) {
      for (let k = 0; k < 3; k++) {
        const at = (dx, dy) => rgb[((2 * y + dy) * kWidth + 2 * x + dx) * 3 + k];
        out[(y * (kWidth / 2) + x) * 3 + k] = Math.floor((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
      }
    }
  }
  return out;
}

const driver = await engineDriver();
let engine;
let school;
before(async () => {
  engine = await driver.launch();
  school = makeClass(40);
});
after(async () => {
  await engine?.close();
});

const withPage = (body) => withPageOn(engine, {}, body);

describe('the class view', () => {
  test('forty pictures dropped at once leave the page responsive while their cards are made', async () => {
    await withPage(async (page) => {
      const watch = await dropClassWatched(page, school.names, school.paths);
      assert.ok(watch.ticks > 1, 'the page ticked while the cards were made');
      assert.ok(watch.longestGap <= kLongestTaskMs, `the page was busy for ${watch.longestGap.toFixed(1)} ms at once, ${watch.longestAfter} cards drawn`);
      assert.equal(watch.longTasks, 0, 'long tasks on the page');
      await allDrawn(page, school.names.length);
      assert.equal((await cardsShown(page)).length, school.names.length);
    });
  });

  test('forty pictures chosen at once give the cards and the CSV of --summary, sorted as asked',
    async () => {
      await withPage(async (page) => {
        // A figure under way, which the class view must leave as it was.
        const underWay = ['Space', '4', '5', 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp'];
        await typeKeys(page, underWay);
        await page.setFiles('#chooser', school.paths);
        await allDrawn(page, school.names.length);

        const rows = csvRecords(school.csv.toString('utf8').replace(/^\uFEFF/, '')).slice(1);
        const cards = await cardsShown(page);
        assert.equal(cards.length, rows.length);
        for (const [i, [file, sides, closed, , sum, , refusal]] of rows.entries()) {
          const expected = refusal ? { name: file, sides: null, closed: null, sum: null, refusal: `読めません：${refusal}` }
            : { name: file, sides, closed: closed === '1' ? '閉じた' : '閉じていない', sum, refusal: null };
          assert.deepEqual(cards[i], expected, `the card of ${file}`);
        }
        assert.match(await textOf(page, '#class-progress'), /40 枚を読み込みました/);

        // A card's picture is the screen the replay saved, at half its size.
        for (const name of [school.names[0], school.names[8], school.names[30]]) {
          const card = await cardRgb(page, name);
          assert.deepEqual([card.width, card.height], [kWidth / 2, kHeight / 2]);
          const saved = halved(decodePng(readFileSync(join(school.dir, name))).rgb);
          assert.equal(differingPixels(Buffer.from(card.rgb), saved), 0, `the picture of the card of ${name}`);
        }

        // The table downloads as --summary writes it, byte for byte.
        const file = await page.download(() => page.click('#class-csv'));
        assert.match(file.name, /^gaikaku-class-\d{8}-\d{6}\.csv$/);
        assert.ok(file.bytes.equals(school.csv), 'the CSV differs from --summary');

        // Sorting, from the keyboard: closed figures first, then by sum.
        await focusOn(page, 'button[data-sort="closed"]');
        await page.press('Enter');
        const byClosed = await cardOrder(page);
        const rank = (r) => (r[6] ? 2 : r[2] === '1' ? 0 : 1);
        const closedFirst = [...rows].sort((a, b) => rank(a) - rank(b) ||
          a[0].localeCompare(b[0], 'ja', { numeric: true })).map((r) => r[0]);
        assert.deepEqual(byClosed, closedFirst);
        await page.click('button[data-sort="sum"]');
        const sums = (await cardOrder(page)).map((name) => rows.find((r) => r[0] === name))
          .filter((r) => !r[6]).map((r) => Number(r[4]));
        assert.deepEqual(sums, [...sums].sort((a, b) => a - b), 'sorted by the sum');
        await page.click('button[data-sort="name"]');
        assert.deepEqual(await cardOrder(page),
          [...school.names].sort((a, b) => a.localeCompare(b, 'ja', { numeric: true })));

        // The arrow keys move through the grid by cards and by rows.
        const focusedCard = () => page.evaluate(() => [...document.querySelectorAll('#class-grid .card')]
          .indexOf(document.activeElement));
        const columns = await page.evaluate(() => {
          const cards = [...document.querySelectorAll('#class-grid .card')];
          return cards.findIndex((c) => c.offsetTop !== cards[0].offsetTop);
        });
        assert.ok(columns > 1, 'the cards stand in rows');
        await focusOn(page, '#class-grid .card:first-child');
        for (const [key, at] of [['ArrowRight', 1], ['ArrowDown', 1 + columns], ['ArrowLeft', columns],
          ['ArrowUp', 0], ['ArrowLeft', 0]]) {
          await page.press(key);
          assert.equal(await focusedCard(), at, `after ${key}`);
        }

        // The focus stays off the lesson beneath, going back from the view's
        // first button as forth from its last card.
        await focusOn(page, '#class-back');
        await page.press('Shift+Tab');
        assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'screen', 'Shift+Tab reached the lesson');
        await focusOn(page, '#class-grid .card:last-child');
        await page.press('Tab');
        await page.press('Tab');
        assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'screen', 'Tab reached the lesson');

        // Keys typed over the class view do not reach the lesson; back in
        // the lesson, the figure under way is as it was, and goes on.
        await page.press('9');
        await page.click('#class-back');
        await waitUntilWaiting(page);
        assert.equal(differingPixels(await canvasRgb(page), replayRgb('space "45" enter up*3')), 0,
          'the figure under way after the class view');
        assert.equal(await page.evaluate(() => GaikakuPage.stats.runs), 1, 'the lesson was not started again');
        await typeKeys(page, ['ArrowUp']);
        assert.equal(differingPixels(await canvasRgb(page), replayRgb('space "45" enter up*4')), 0);
      });
    });

  // A short figure, so that its keys play quickly into the lesson.
  const shortName = '3組2番.png';
  for (const [how, openIt] of [
    ['a click', (page, card) => page.click(card)],
    ['Enter on the focused card', async (page, card) => {
      await focusOn(page, card);
      await page.press('Enter');
    }],
  ]) {
    test(`${how} on a card plays its picture into the lesson, drawn as the replay draws it`, async () => {
      await withPage(async (page) => {
        await page.setFiles('#chooser', school.paths);
        await allDrawn(page, school.names.length);
        const index = school.names.indexOf(shortName);
        await openIt(page, `#class-grid .card[data-index="${index}"]`);
        // The picture plays at the class pace: as long as its keys take.
        await page.waitFor(() => GaikakuPage.stats.runs === 2 && !GaikakuPage.stats.playing &&
          document.body.dataset.state === 'waiting' && document.getElementById('class-view').hidden);
        assert.equal(differingPixels(await canvasRgb(page), replayRgb(school.scripts.get(shortName))), 0,
          'pixels differing from the replay of the picture');
        // The cards are there still, a button away.
        await page.click('#class-return');
        assert.equal(await page.evaluate(() => GaikakuClassView.stats.shown), true);
      });
    });
  }

  test('several pictures dropped on the page open the class view; one opens into the lesson', async () => {
    await withPage(async (page) => {
      // The files made in the page, dropped by their numbers.
      await makeFilesInPage(page, school.names.slice(0, 3), school.paths.slice(0, 3));
      const drop = (which) => page.evaluate((numbers) => {
        const transfer = new DataTransfer();
        for (const n of numbers) transfer.items.add(window.classFiles[n]);
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, which);
      await drop([0, 1, 2]);
      await allDrawn(page, 3);
      assert.equal(await page.evaluate(() => document.querySelectorAll('#class-grid .card').length), 3);
      // Esc goes back to the lesson, a button brings the cards back.
      await page.press('Escape');
      assert.equal(await page.evaluate(() => GaikakuClassView.stats.shown), false);
      await page.click('#class-return');
      assert.equal(await page.evaluate(() => GaikakuClassView.stats.shown), true);
      await drop([1]);
      await page.waitFor(() => GaikakuPage.stats.runs === 2 && !GaikakuPage.stats.playing &&
        document.body.dataset.state === 'waiting');
      assert.equal(await page.evaluate(() => GaikakuClassView.stats.shown), false);
      assert.equal(differingPixels(await canvasRgb(page), replayRgb(school.scripts.get(school.names[1]))), 0);
    });
  });
});
