/// <reference path="./page_globals.d.ts" />
// The class on paper: forty pictures printed by the engine's own printing
// to PDF on landscape A4 give the chart on the first page and then the
// cards, twenty to a page, each whole on one page, their pictures in the
// ink palette (the screen's black the paper's white). The PDF is read with
// poppler's tools: pdfinfo for the pages, pdftotext for the card names on
// each page, pdftoppm for the ink a page takes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import { makeClass } from './class_files.mjs';
import { decodePng, scratchFolder, usePage } from './support.mjs';

/** @typedef {import('./engines/index.mjs').EnginePage} EnginePage */

// A card to a print, and the cards of a printed page: five by four.
const kCardsPerPage = 20;
// The darkest a pixel of paper may be and still count as paper left white.
const kPaper = 200;

const browser = usePage();

let school;
let folder;
before(() => {
  school = makeClass(40);
  folder = scratchFolder('gaikaku-classprint-');
});

/**
 * @param {string} command a poppler tool
 * @param {string[]} args
 * @returns {Buffer} what it wrote
 */
function poppler(command, args) {
  const run = spawnSync(command, args);
  if (run.status !== 0) throw new Error(`${command} ${args.join(' ')} failed (${run.status}): ${run.stderr}`);
  return run.stdout;
}

// The pages of a PDF.
const pageCount = (pdf) => Number(/^Pages:\s+(\d+)/m.exec(poppler('pdfinfo', [pdf]).toString())[1]);

// The text of one page of a PDF.
const pageText = (pdf, n) => poppler('pdftotext', ['-f', String(n), '-l', String(n), pdf, '-']).toString();

// One page of a PDF as RGB, at a few pixels a millimetre.
function pageRgb(pdf, n) {
  const png = join(folder, `page-${n}`);
  poppler('pdftoppm', ['-f', String(n), '-l', String(n), '-r', '60', '-singlefile', '-png', pdf, png]);
  return decodePng(readFileSync(`${png}.png`));
}

// The class's cards, in the view, ready to print as a teacher prints them:
// the browser says it is about to print (as it does before its own print
// dialog or the 印刷 button), and the page makes its pictures for paper.
async function printedClass(page) {
  await page.setFiles('#chooser', school.paths);
  await page.waitFor(
    (n) =>
      GaikakuClassView.stats.drawn === n &&
      !(/** @type {HTMLButtonElement} */ (document.getElementById('class-print')).disabled),
    school.names.length,
  );
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  const pdf = join(folder, 'class.pdf');
  writeFileSync(pdf, await /** @type {() => Promise<Buffer>} */ (page.pdf)());
  return pdf;
}

describe('the class printed', () => {
  test('the chart on the first page, then the cards, twenty a page, each whole, in ink on white', async (t) => {
    await browser.withPage({}, async (page) => {
      if (!page.pdf) {
        t.skip("the engine's driver cannot print to PDF (WebKitWebDriver knows no print command)");
        return;
      }
      const pdf = await printedClass(page);
      const pages = pageCount(pdf);
      process.stdout.write(`# the class of ${school.names.length} printed on ${pages} pages\n`);
      assert.equal(pages, 1 + Math.ceil(school.names.length / kCardsPerPage), 'pages printed');

      // The chart's page holds the chart and no card; the lesson and the
      // page's buttons are not printed.
      const first = pageText(pdf, 1);
      for (const words of ['閉じた', '閉じていない', '外角の和', '360°', '720°'])
        assert.ok(first.includes(words), words);
      for (const words of ['表を保存', '印刷', '授業にもどる', 'エンター']) assert.ok(!first.includes(words), words);

      // Each card's name on one page only, never cut: twenty a page.
      const onPages = [];
      for (let n = 2; n <= pages; n++) {
        const text = pageText(pdf, n).replace(/\s+/g, '');
        onPages.push(school.names.filter((name) => text.includes(name.replace(/\s+/g, ''))));
      }
      assert.deepEqual(
        onPages.map((names) => names.length),
        [kCardsPerPage, kCardsPerPage],
        'cards on each page of cards',
      );
      assert.deepEqual(onPages.flat().sort(), [...school.names].sort(), 'every card printed once');

      // The pictures in ink: a page of cards is mostly paper, with lines
      // darker than paper on it; the screen's own colours would print each
      // picture as a black block, half the page.
      const { rgb } = pageRgb(pdf, 2);
      let dark = 0;
      let white = 0;
      for (let i = 0; i < rgb.length; i += 3) {
        const least = Math.min(rgb[i], rgb[i + 1], rgb[i + 2]);
        if (least < kPaper / 2) dark++;
        if (least >= kPaper) white++;
      }
      const pixels = rgb.length / 3;
      assert.ok(white / pixels > 0.8, `paper left white: ${((100 * white) / pixels).toFixed(1)} %`);
      assert.ok(dark > 0, 'no line printed');
    });
  });

  test('印刷 asks the browser to print, the pictures for paper made first', async () => {
    await browser.withPage({}, async (page) => {
      await page.evaluate(() => {
        // The browser's print dialog, which a test cannot answer, stands
        // aside: what the page has made by the time it would open is kept.
        window.print = () => {
          /** @type {any} */ (window).printedInk = document.querySelectorAll('#class-grid canvas.ink').length;
        };
      });
      await page.setFiles('#chooser', school.paths.slice(0, 3));
      await page.waitFor(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('class-print')).disabled));
      assert.equal(await page.evaluate(() => document.querySelectorAll('#class-grid canvas.ink').length), 0);
      await page.click('#class-print');
      assert.equal(
        await page.evaluate(() => /** @type {any} */ (window).printedInk),
        3,
        'pictures for paper when the dialog opens',
      );
    });
  });
});
