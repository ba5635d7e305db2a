// The page's figures, measured in Debian's headless Chromium on this
// machine (make measure-web): its size, its first frame from disk against a
// minimal page that draws one frame, 10,000 up-arrow presses against the
// native replay typing the same keys, and the class view of forty pictures
// against gaikaku-replay --summary of the same files.
//
//   GAIKAKU_PAGE=build-web/gaikaku.html GAIKAKU_REPLAY=.../gaikaku-replay node measure.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { makeClass } from './class_files.mjs';
import { launchBrowser, pageUrl, waitUntilWaiting } from './support.mjs';

const kRuns = 5;
const kPresses = 10000;
const kPressesPerFrame = 100;
const kFileLimit = 1 << 20;
const kGzipLimit = 400 << 10;
const kFirstFrameLimitMs = 300;
const kFrameLimitMs = 50;
const kClassSize = 40;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const dir = mkdtempSync(join(tmpdir(), 'gaikaku-measure-'));

// The reference page: a canvas of the same size filled black once, from
// disk, with the time of the first animation frame that shows it, as the
// page takes the time of its own first frame.
const minimalPath = join(dir, 'minimal.html');
writeFileSync(minimalPath, `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="400"></canvas><script>
const c = document.getElementById('c').getContext('2d');
c.fillStyle = '#000'; c.fillRect(0, 0, 640, 400);
requestAnimationFrame(() => { window.firstFrameMs = performance.now(); });
</script></body></html>`);

const html = readFileSync(process.env.GAIKAKU_PAGE);
const gzipped = gzipSync(html, { level: 9 }).length;
const rows = [];
const failures = [];
const row = (what, figure, limit, ok) => {
  rows.push([what, figure, limit]);
  if (!ok) failures.push(what);
};
row('gaikaku.html', kib(html.length), `at most ${kib(kFileLimit)}`, html.length <= kFileLimit);
row('gaikaku.html, gzip -9', kib(gzipped), `at most ${kib(kGzipLimit)}`, gzipped <= kGzipLimit);

const browser = await launchBrowser();
try {
  // First frame: performance.now() in the first animation frame after the
  // canvas holds the first frame, which counts from the start of the
  // navigation, the file read from disk included.
  const page = [];
  const minimal = [];
  for (let run = 0; run < kRuns; run++) {
    for (const [url, into, read] of [
      [pageUrl(), page, () => GaikakuPage.stats.firstFrameMs],
      [pathToFileURL(minimalPath).href, minimal, () => window.firstFrameMs],
    ]) {
      const context = await browser.newContext();
      const tab = await context.newPage();
      await tab.goto(url);
      await tab.waitForFunction(read);
      into.push(await tab.evaluate(read));
      await context.close();
    }
  }
  const first = median(page);
  const reference = median(minimal);
  row('first frame after the start of loading', `${first.toFixed(1)} ms (minimal page ${reference.toFixed(1)} ms, ` +
    `ratio ${(first / reference).toFixed(2)})`, `at most ${kFirstFrameLimitMs} ms`, first <= kFirstFrameLimitMs);

  // 10,000 presses, twice. Sent a hundred to each animation frame, 6,000 a
  // second, beyond any keyboard: the longest frame meanwhile, from one
  // animation frame to the next. Then queued in one go (one task of the
  // measuring script, timed apart), a backlog far beyond what a held key or
  // a fast hand makes: the time the program ran to take them (the page adds
  // up the time between its suspensions), and the time until the lesson
  // waits again, which includes the frames the browser drew meanwhile.
  const perPress = [];
  const untilDone = [];
  const dispatchPerPress = [];
  const longest = [];
  const longTasks = [];
  for (let run = 0; run < kRuns; run++) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    const tab = await context.newPage();
    await tab.goto(pageUrl());
    await waitUntilWaiting(tab);
    for (const key of ['Space', '1', 'Enter']) {
      await tab.keyboard.press(key);
      await waitUntilWaiting(tab);
    }
    const result = await tab.evaluate(async ([presses, perFrame]) => {
      const press = () =>
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', code: 'ArrowUp', bubbles: true }));
      // Resolves when the lesson waits again with every key taken.
      const waiting = () => new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.body.dataset.state === 'waiting') {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
      });

      let tasks = 0;
      const observer = new PerformanceObserver((list) => {
        tasks += list.getEntries().length;
      });
      observer.observe({ type: 'longtask' });
      const frames = [];
      await new Promise((resolve) => {
        let sent = 0;
        const frame = (t) => {
          frames.push(t);
          for (let i = 0; i < perFrame && sent < presses; i++, sent++) press();
          if (sent < presses) requestAnimationFrame(frame);
          else resolve();
        };
        requestAnimationFrame(frame);
      });
      // The last presses were sent in this task; the lesson takes them after it.
      await waiting();
      observer.disconnect();
      const start = performance.now();
      const backlogDone = waiting();
      for (let i = 0; i < presses; i++) press();
      const dispatched = performance.now();
      const busyBefore = GaikakuPage.stats.busyMs;
      const done = await backlogDone;
      const busy = GaikakuPage.stats.busyMs - busyBefore;

      let gap = 0;
      for (let i = 1; i < frames.length; i++) gap = Math.max(gap, frames[i] - frames[i - 1]);
      return { dispatch: dispatched - start, work: done - dispatched, busy, gap, tasks };
    }, [kPresses, kPressesPerFrame]);
    perPress.push((result.busy * 1000) / kPresses);
    untilDone.push((result.work * 1000) / kPresses);
    dispatchPerPress.push((result.dispatch * 1000) / kPresses);
    longest.push(result.gap);
    longTasks.push(result.tasks);
    await context.close();
  }

  // The native replay typing the same keys, for the ratio: a hundred times
  // as many, so that starting the process counts for little.
  const nativePresses = kPresses * 100;
  const scriptPath = join(dir, 'presses.keys');
  writeFileSync(scriptPath, `space "1" enter up*${nativePresses}\n`);
  const native = [];
  for (let run = 0; run < kRuns; run++) {
    const start = process.hrtime.bigint();
    spawnSync(process.env.GAIKAKU_REPLAY, [scriptPath]);
    native.push(Number(process.hrtime.bigint() - start) / 1e3 / nativePresses);
  }
  const press = median(perPress);
  row(`${kPresses} up-arrow presses, time a press`, `${press.toFixed(2)} µs of the program's time ` +
    `(native replay ${median(native).toFixed(3)} µs, ratio ${(press / median(native)).toFixed(1)}); ` +
    `${median(untilDone).toFixed(1)} µs from the last dispatched to the last taken, ` +
    `after ${median(dispatchPerPress).toFixed(1)} µs dispatching each`, '', true);
  const worst = Math.max(...longest);
  // The class view: forty pictures dropped on the page (made in the page
  // beforehand, so that only the page's work is timed), from the drop to the
  // last card drawn, the worker's start included; against the native
  // --summary of the same files, the process's start included.
  const school = makeClass(kClassSize);
  const classMs = [];
  const firstCardMs = [];
  for (let run = 0; run < kRuns; run++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const tab = await context.newPage();
    await tab.goto(pageUrl());
    await waitUntilWaiting(tab);
    await tab.evaluate(([data, names]) => {
      window.classFiles = data.map((bytes, i) => new File([new Uint8Array(bytes)], names[i]));
    }, [school.paths.map((p) => [...readFileSync(p)]), school.names]);
    const start = await tab.evaluate(() => {
      const transfer = new DataTransfer();
      for (const file of window.classFiles) transfer.items.add(file);
      const at = performance.now();
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return at;
    });
    await tab.waitForFunction((n) => GaikakuClassView.stats.drawn === n, kClassSize);
    const { firstMs, doneMs } = await tab.evaluate(() => GaikakuClassView.stats);
    classMs.push(doneMs - start);
    firstCardMs.push(firstMs - start);
    await context.close();
  }
  const summaryMs = [];
  for (let run = 0; run < kRuns; run++) {
    const start = process.hrtime.bigint();
    spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', ...school.names], { cwd: school.dir });
    summaryMs.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const classView = median(classMs);
  const summary = median(summaryMs);
  row(`class view of ${kClassSize} pictures, drop to last card drawn`, `${classView.toFixed(1)} ms ` +
    `(gaikaku-replay --summary of the same files ${summary.toFixed(1)} ms, ratio ${(classView / summary).toFixed(1)}); ` +
    `the first card after ${median(firstCardMs).toFixed(1)} ms, the worker's start included`,
    '', true);

  row(`longest frame, ${kPressesPerFrame} presses a frame`, `${worst.toFixed(1)} ms (tasks over 50 ms: ${Math.max(...longTasks)})`,
    `at most ${kFrameLimitMs} ms`, worst <= kFrameLimitMs);
} finally {
  await browser.close();
}

console.log(`Figures of the page (median of ${kRuns} runs; headless Chromium, this machine):`);
for (const [what, figure, limit] of rows) console.log(`  ${what}: ${figure}${limit ? `  [${limit}]` : ''}`);
if (failures.length > 0) {
  console.log(`Over the limit: ${failures.join(', ')}`);
  process.exitCode = 1;
}
