/// <reference path="./page_globals.d.ts" />
// The class view: forty pictures opened at once, each card's numbers held
// to the row gaikaku-replay --summary makes of the same file, the CSV to its
// bytes, what keeps the page responsive while they are read (the cards made
// by a worker, each shown in one small step of the page, the first before
// the last file is read; make measure-web times it), and a card opened into
// the lesson drawn as the replay draws its picture. Every step waits for a
// state of the page, never for a time.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import { allDrawn, cardPlayed, makeClass } from './class_files.mjs';
import {
  canvasRgb,
  decodePng,
  differingPixels,
  focusOn,
  kHeight,
  kWidth,
  replayRgb,
  engineCapabilities,
  textOf,
  typeKeys,
  usePage,
  waitUntilWaiting,
} from './support.mjs';

/** @typedef {import('./engines/index.mjs').EnginePage} EnginePage */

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
  await page.evaluate(
    ([data, fileNames]) => {
      window.classFiles = data.map((base64, i) => {
        const text = atob(base64);
        const bytes = new Uint8Array(text.length);
        for (let k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
        return new File([bytes], fileNames[i]);
      });
    },
    [paths.map((p) => readFileSync(p).toString('base64')), names],
  );
}

// What every card shows, in the order of the files.
const cardsShown = (page) =>
  page.evaluate(() =>
    [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#class-grid .card'))]
      .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
      .map((card) => {
        const value = (name) => card.querySelector(`[data-field="${name}"]`)?.textContent ?? null;
        return {
          name: card.querySelector('.name').textContent,
          sides: value('sides'),
          closed: value('closed'),
          sum: value('sum'),
          refusal: value('refusal'),
        };
      }),
  );

const cardOrder = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#class-grid .card')].map((card) => card.querySelector('.name').textContent),
  );

// The most changes to the view one card may bring: its card put into the
// grid, the progress line, the CSV button; far fewer than the forty cards
// of the class, so that redrawing the grid for each card would show.
const kChangesPerCard = 8;

// Drops the class's files on the page while the page watches, from inside,
// how the cards are made: the workers the view starts, the files the page
// sends them, and for each message a worker sends, what the page's handler
// of it changed in the view (a MutationObserver's records, taken just
// before and just after the handler). The files are made in the page
// first, so that the drop itself carries only the page's own work. Answers
// once the last card is drawn, whatever the machine's speed.
async function dropClassWatched(page, names, paths) {
  await makeFilesInPage(page, names, paths);
  await page.evaluate(() => {
    const watch = { workers: 0, filesSent: 0, modulesSent: 0, messages: [], drawnAfterDrop: null };
    window.classWatch = watch;
    const view = document.getElementById('class-view');
    const observer = new MutationObserver(() => {});
    observer.observe(view, { subtree: true, childList: true, attributes: true, characterData: true });
    // What a handler of one message did to the view, and to which cards.
    const handled = (handler, self, event) => {
      observer.takeRecords();
      const drawnBefore = GaikakuClassView.stats.drawn;
      handler.call(self, event);
      const records = observer.takeRecords();
      const cardOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)?.closest('.card');
      const touched = new Set(
        records
          .map((r) => cardOf(r.target))
          .filter(Boolean)
          .map((c) => /** @type {HTMLElement} */ (c).dataset.index),
      );
      watch.messages.push({
        card: event.data?.card !== undefined ? event.data.index : null,
        drawn: GaikakuClassView.stats.drawn - drawnBefore,
        filesSent: watch.filesSent,
        changes: records.length,
        touched: [...touched],
        gridAdded: records
          .filter((r) => /** @type {Element} */ (r.target).id === 'class-grid')
          .flatMap((r) => [...r.addedNodes])
          .map((n) => /** @type {HTMLElement} */ (n).dataset?.index ?? null),
        gridRemoved: records
          .filter((r) => /** @type {Element} */ (r.target).id === 'class-grid')
          .reduce((n, r) => n + r.removedNodes.length, 0),
      });
    };
    const Base = window.Worker;
    window.Worker = class WatchedWorker extends Base {
      /** @param {ConstructorParameters<typeof Worker>} args */
      constructor(...args) {
        super(...args);
        watch.workers++;
      }

      /** @param {[message: any, transferOrOptions?: any]} args */
      postMessage(...args) {
        if (args[0]?.index !== undefined) watch.filesSent++;
        if (args[0]?.program instanceof WebAssembly.Module) watch.modulesSent++;
        return super.postMessage(...args);
      }

      set onmessage(handler) {
        super.onmessage = handler ? (event) => handled(handler, this, event) : handler;
      }

      get onmessage() {
        return super.onmessage;
      }

      addEventListener(type, listener, ...rest) {
        if (type !== 'message' || typeof listener !== 'function')
          return super.addEventListener(type, listener, ...rest);
        return super.addEventListener(type, (event) => handled(listener, this, event), ...rest);
      }
    };
    watch.restore = () => {
      window.Worker = Base;
      observer.disconnect();
    };
  });
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    for (const file of window.classFiles) transfer.items.add(file);
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    window.classWatch.drawnAfterDrop = GaikakuClassView.stats.drawn;
  });
  await allDrawn(page, names.length);
  return page.evaluate(() => {
    window.classWatch.restore();
    return { ...window.classWatch, restore: undefined };
  });
}

// The picture of a card, as RGB, read back from its canvas.
const cardRgb = (page, name) =>
  page.evaluate((fileName) => {
    const card = [...document.querySelectorAll('#class-grid .card')].find(
      (c) => c.querySelector('.name').textContent === fileName,
    );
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

const browser = usePage();
const withPage = (body) => browser.withPage({}, body);

// The class's forty files, made once for the tests.
let school;
before(() => {
  school = makeClass(40);
});

describe('the class view', () => {
  test('forty pictures dropped at once are made into cards by workers side by side, one bounded step of the page a card', async () => {
    await withPage(async (page) => {
      const count = school.names.length;
      // A device of four cores, whatever this machine has: three workers,
      // one a core the page's thread leaves, each given the page's
      // compiled program rather than compiling it again.
      await page.evaluate(() => {
        Object.defineProperty(navigator, 'hardwareConcurrency', { value: 4 });
      });
      const watch = await dropClassWatched(page, school.names, school.paths);
      assert.equal(watch.workers, 3, 'workers started for the class');
      assert.equal(watch.modulesSent, 3, 'workers given the compiled program');
      assert.equal(watch.drawnAfterDrop, 0, 'cards drawn in the task of the drop itself');
      // Every card came made, in a message of its own, from a worker.
      const cards = watch.messages.filter((m) => m.card !== null);
      assert.deepEqual(
        cards.map((m) => m.card).sort((a, b) => a - b),
        [...Array(count).keys()],
        'one message of the worker for each card',
      );
      assert.deepEqual(
        watch.messages.map((m) => m.drawn),
        watch.messages.map((m) => (m.card === null ? 0 : 1)),
        'cards drawn other than by the message that brought them',
      );
      // Each card's message is one step of the page, the same for the
      // first card as for the last: its own card into the grid, no other
      // card touched.
      for (const m of cards) {
        assert.deepEqual(m.gridAdded, [String(m.card)], `what the card ${m.card} put into the grid`);
        assert.equal(m.gridRemoved, 0, `cards the card ${m.card} took out of the grid`);
        assert.deepEqual(
          m.touched.filter((index) => index !== String(m.card)),
          [],
          `other cards changed by the card ${m.card}`,
        );
        assert.ok(m.changes <= kChangesPerCard, `the card ${m.card} changed the view ${m.changes} times`);
      }
      // The page reads the files as the workers ask for them: the first
      // card is there before the last file is read, and each file goes to
      // one worker once.
      assert.ok(cards[0].filesSent < count, `${cards[0].filesSent} of ${count} files read before the first card`);
      assert.equal(watch.filesSent, count, 'files sent to the workers');
      assert.equal((await cardsShown(page)).length, count);
    });
  });

  test('forty pictures chosen at once give the cards and the CSV of --summary, sorted as asked', async () => {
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
        const expected = refusal
          ? { name: file, sides: null, closed: null, sum: null, refusal: `読めません：${refusal}` }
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
      const closedFirst = [...rows]
        .sort((a, b) => rank(a) - rank(b) || a[0].localeCompare(b[0], 'ja', { numeric: true }))
        .map((r) => r[0]);
      assert.deepEqual(byClosed, closedFirst);
      await page.click('button[data-sort="sum"]');
      const sums = (await cardOrder(page))
        .map((name) => rows.find((r) => r[0] === name))
        .filter((r) => !r[6])
        .map((r) => Number(r[4]));
      assert.deepEqual(
        sums,
        [...sums].sort((a, b) => a - b),
        'sorted by the sum',
      );
      await page.click('button[data-sort="name"]');
      assert.deepEqual(
        await cardOrder(page),
        [...school.names].sort((a, b) => a.localeCompare(b, 'ja', { numeric: true })),
      );

      // The arrow keys move through the grid by cards and by rows.
      const focusedCard = () =>
        page.evaluate(() => [...document.querySelectorAll('#class-grid .card')].indexOf(document.activeElement));
      const columns = await page.evaluate(() => {
        const cards = [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#class-grid .card'))];
        return cards.findIndex((c) => c.offsetTop !== cards[0].offsetTop);
      });
      assert.ok(columns > 1, 'the cards stand in rows');
      await focusOn(page, '#class-grid .card:first-child');
      for (const [key, at] of [
        ['ArrowRight', 1],
        ['ArrowDown', 1 + columns],
        ['ArrowLeft', columns],
        ['ArrowUp', 0],
        ['ArrowLeft', 0],
      ]) {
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
      assert.equal(
        differingPixels(await canvasRgb(page), replayRgb('space "45" enter up*3')),
        0,
        'the figure under way after the class view',
      );
      assert.equal(await page.evaluate(() => GaikakuPage.stats.runs), 1, 'the lesson was not started again');
      await typeKeys(page, ['ArrowUp']);
      assert.equal(differingPixels(await canvasRgb(page), replayRgb('space "45" enter up*4')), 0);
    });
  });

  // A short figure of two sides, so that its keys play quickly into the
  // lesson at the class pace.
  const shortName = '3組3番.png';
  /** @type {[string, (page: EnginePage, card: string) => Promise<unknown>][]} */
  const openings = [
    ['a click', (page, card) => page.click(card)],
    [
      'Enter on the focused card',
      async (page, card) => {
        await focusOn(page, card);
        await page.press('Enter');
      },
    ],
  ];
  for (const [how, openIt] of openings) {
    test(`${how} on a card plays its picture into the lesson, drawn as the replay draws it`, async () => {
      await withPage(async (page) => {
        await page.setFiles('#chooser', school.paths);
        await allDrawn(page, school.names.length);
        const index = school.names.indexOf(shortName);
        await openIt(page, `#class-grid .card[data-index="${index}"]`);
        // The picture plays at the class pace: as long as its keys take.
        await cardPlayed(page);
        assert.equal(
          differingPixels(await canvasRgb(page), replayRgb(school.scripts.get(shortName))),
          0,
          'pixels differing from the replay of the picture',
        );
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
      const drop = (which) =>
        page.evaluate((numbers) => {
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
      await drop([2]);
      await page.waitFor(
        () => GaikakuPage.stats.runs === 2 && !GaikakuPage.stats.playing && document.body.dataset.state === 'waiting',
      );
      assert.equal(await page.evaluate(() => GaikakuClassView.stats.shown), false);
      assert.equal(differingPixels(await canvasRgb(page), replayRgb(school.scripts.get(school.names[2]))), 0);
    });
  });
});

// The chart's bars as the page shows them: their keys and counts, in order.
const chartBars = (page) =>
  page.evaluate(() =>
    [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#class-chart button[data-bar]'))].map(
      (bar) => `${bar.dataset.bar} ${bar.querySelector('.count').textContent}`,
    ),
  );

// The names of the cards the grid shows.
const cardsVisible = (page) =>
  page.evaluate(() =>
    [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#class-grid .card'))]
      .filter((card) => !card.hidden && card.offsetParent !== null)
      .map((card) => card.querySelector('.name').textContent)
      .sort(),
  );

describe('the class at a glance', () => {
  test('the chart counts the rows of --summary, and its bars show their cards', async () => {
    // A touch screen where the engine has one, for a finger on a bar.
    const { touch } = await engineCapabilities();
    await browser.withPage({ touch: Boolean(touch) }, async (page) => {
      await page.setFiles('#chooser', school.paths);
      await allDrawn(page, school.names.length);
      await page.waitFor(
        (n) => document.getElementById('class-chart').dataset.counted === String(n),
        school.names.length,
      );

      // The bars the native table gives the same files: the files closed,
      // open and not read, and each sum that is a whole turn, the others together.
      const rows = csvRecords(school.csv.toString('utf8').replace(/^\uFEFF/, '')).slice(1);
      const figures = rows.filter((r) => !r[6]);
      const count = (list, key) => `${key} ${list.length} ${key === 'unread' ? '枚' : '人'}`;
      const turns = [...new Set(figures.map((r) => Number(r[4])).filter((s) => s !== 0 && s % 360 === 0))];
      const expected = [
        count(
          figures.filter((r) => r[2] === '1'),
          'closed',
        ),
        count(
          figures.filter((r) => r[2] !== '1'),
          'open',
        ),
        count(
          rows.filter((r) => r[6]),
          'unread',
        ),
        ...turns
          .sort((a, b) => a - b)
          .map((s) =>
            count(
              figures.filter((r) => Number(r[4]) === s),
              `sum:${s}`,
            ),
          ),
        count(
          figures.filter((r) => !turns.includes(Number(r[4]))),
          'sum:other',
        ),
      ];
      assert.deepEqual(await chartBars(page), expected);
      assert.ok(turns.includes(720), 'the class has a star');
      const said = await page.evaluate(() => document.getElementById('class-chart').getAttribute('aria-label'));
      assert.match(said, new RegExp(`閉じたが ${figures.filter((r) => r[2] === '1').length} 人`), 'the chart in words');

      // A bar chosen, by the mouse, a finger or the keyboard, shows its cards
      // only; chosen again, all of them.
      const named = (list) => list.map((r) => r[0]).sort();
      const pressed = (key) =>
        page.evaluate((k) => document.querySelector(`[data-bar="${k}"]`).getAttribute('aria-pressed'), key);
      /** @type {Array<[string, (selector: string) => Promise<unknown>, string[]]>} */
      const choices = [
        ['closed', (s) => page.click(s), named(figures.filter((r) => r[2] === '1'))],
        ['sum:720', (s) => page.tap(s), named(figures.filter((r) => Number(r[4]) === 720))],
        [
          'unread',
          async (s) => {
            await focusOn(page, s);
            await page.press('Enter');
          },
          named(rows.filter((r) => r[6])),
        ],
      ];
      for (const [key, choose, shown] of choices) {
        const bar = `#class-chart [data-bar="${key}"]`;
        await choose(bar);
        assert.deepEqual(await cardsVisible(page), shown, `the cards of ${key}`);
        assert.equal(await pressed(key), 'true', `${key} pressed`);
        await choose(bar);
        assert.equal(await pressed(key), 'false', `${key} chosen again`);
        assert.equal((await cardsVisible(page)).length, school.names.length, `every card after ${key} again`);
      }

      // The arrow keys move among the cards shown only.
      await page.click('#class-chart [data-bar="sum:720"]');
      await focusOn(page, '#class-grid .card:not([hidden])');
      await page.press('ArrowRight');
      const focused = await page.evaluate(() => document.activeElement?.querySelector('.name')?.textContent);
      assert.ok(named(figures.filter((r) => Number(r[4]) === 720)).includes(focused), `${focused} is no star`);
    });
  });

  test('a worker that fails says so in Japanese; its own words go to the console', async () => {
    await withPage(async (page) => {
      await page.evaluate(() => {
        const errors = [];
        /** @type {any} */ (window).consoleErrors = errors;
        const logError = console.error.bind(console);
        console.error = (...args) => {
          errors.push(args.join(' '));
          logError(...args);
        };
        // Every worker the view starts fails as a program the browser cannot
        // start would, with the browser's English words.
        const script = "throw new RangeError('WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory');";
        const failing = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
        const Base = window.Worker;
        window.Worker = class FailingWorker extends Base {
          constructor() {
            super(failing);
          }
        };
      });
      await page.setFiles('#chooser', school.paths.slice(0, 4));
      await page.waitFor(() => GaikakuClassView.stats.fault !== null);
      const line = await textOf(page, '#class-progress');
      assert.equal(line, '一覧を作る途中で止まりました。ページを読み込み直してください。');
      assert.doesNotMatch(line, /[A-Za-z]/, 'English in the progress line');
      // The browser's words, whatever they are (WebKit has only "Script
      // error." for a worker's), go to the console.
      const { logged, fault } = await page.evaluate(() => ({
        logged: /** @type {any} */ (window).consoleErrors,
        fault: GaikakuClassView.stats.fault,
      }));
      assert.ok(fault, 'no fault kept');
      assert.ok(logged.includes(`class view: ${fault}`), `the console had: ${logged}`);
      for (const button of ['#class-csv', '#class-print']) {
        assert.equal(await page.evaluate((s) => document.querySelector(s).disabled, button), true, button);
      }
    });
  });
});
