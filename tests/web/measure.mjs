/// <reference path="./page_globals.d.ts" />
// The page's figures, measured in each browser engine on this machine (make
// measure-web; engines/): its size; its first frame from disk and the time
// a key press takes to show, each against a minimal page that draws one
// 640 x 400 canvas, measured the same way in the same engine and run; and
// 10,000 up-arrow presses against the native replay typing the same keys;
// the class view of forty pictures against gaikaku-replay --summary of the
// same files, and the page's longest busy stretch meanwhile against a
// minimal page that shows as many pictures from a worker.
//
//   GAIKAKU_PAGE=build-web/gaikaku.html GAIKAKU_REPLAY=.../gaikaku-replay node measure.mjs
//   (GAIKAKU_ENGINES=chromium,firefox,webkit, the default, names the engines)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { makeClass } from './class_files.mjs';
import { kEngines } from './engines/index.mjs';
import { launchEngine, openPage, pageUrl, typeKeys, waitUntilWaiting } from './support.mjs';

const kRuns = 5;
const kPresses = 10000;
const kPressesPerFrame = 100;
// Backlogs of kPresses timed one after another in a page: Firefox and
// WebKitGTK give a page's clock in whole milliseconds, about the time one
// backlog takes, so the program's time a press is their sum's.
const kBacklogs = 10;
const kShownPresses = 60;
const kFileLimit = 1 << 20;
const kGzipLimit = 400 << 10;
const kFirstFrameLimitMs = 300;
const kFrameLimitMs = 50;
const kClassSize = 40;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const dir = mkdtempSync(join(tmpdir(), 'gaikaku-measure-'));

// The reference page: a canvas of the same size filled black once, from
// disk, with the time of the animation frame that shows it; each up arrow
// draws one pixel more at once. Its data-state says "waiting" as the page's
// does once a key is drawn, so that both are timed by the same code.
const minimalPath = join(dir, 'minimal.html');
writeFileSync(
  minimalPath,
  `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="400"></canvas><script>
const c = document.getElementById('c').getContext('2d');
c.fillStyle = '#000'; c.fillRect(0, 0, 640, 400);
requestAnimationFrame(() => { window.firstShownMs = performance.now(); });
let drawn = 0;
document.addEventListener('keydown', (e) => {
  if (e.key !== 'ArrowUp') return;
  c.fillStyle = '#fff'; c.fillRect(320, 399 - (drawn++ % 400), 1, 1);
});
document.body.dataset.state = 'waiting';
</script></body></html>`,
);
const minimalUrl = pathToFileURL(minimalPath).href;

// The reference of the class view's responsiveness: a page whose worker
// makes kClassSize pictures of a card's size, one a message, each put into
// a canvas of its own as it comes, the least any page does to show that
// many cards made off its thread.
const kCardWidth = 320;
const kCardHeight = 200;
const cardsMinimalPath = join(dir, 'cards-minimal.html');
writeFileSync(
  cardsMinimalPath,
  `<!DOCTYPE html><html><body><script>
const source = \`self.onmessage = async (event) => {
  const { count, width, height } = event.data;
  for (let i = 0; i < count; i++) {
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let k = 0; k < rgba.length; k += 4) { rgba[k] = (i * 37 + k) & 255; rgba[k + 3] = 255; }
    if (typeof createImageBitmap === 'function') {
      const bitmap = await createImageBitmap(new ImageData(rgba, width, height));
      self.postMessage({ bitmap }, [bitmap]);
    } else {
      self.postMessage({ rgba: rgba.buffer }, [rgba.buffer]);
    }
  }
};\`;
window.drawn = 0;
window.showCards = (count) => {
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  worker.onmessage = (event) => {
    const canvas = document.createElement('canvas');
    canvas.width = ${kCardWidth};
    canvas.height = ${kCardHeight};
    if (event.data.bitmap) canvas.getContext('bitmaprenderer').transferFromImageBitmap(event.data.bitmap);
    else canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(event.data.rgba), ${kCardWidth}, ${kCardHeight}), 0, 0);
    document.body.appendChild(canvas);
    window.drawn++;
  };
  worker.postMessage({ count, width: ${kCardWidth}, height: ${kCardHeight} });
};
</script></body></html>`,
);
const cardsMinimalUrl = pathToFileURL(cardsMinimalPath).href;

// In the page: from now until window.tickWatch.stop is set, the longest
// gap between two ticks of a MessageChannel that posts to itself, which is
// the longest the page could not answer anything (a key, a click).
function watchTicks() {
  const watch = { longest: 0, stop: false };
  window.tickWatch = watch;
  const channel = new MessageChannel();
  let last = performance.now();
  channel.port1.onmessage = () => {
    const now = performance.now();
    watch.longest = Math.max(watch.longest, now - last);
    last = now;
    if (!watch.stop) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
}
const stopTicks = () => {
  window.tickWatch.stop = true;
  return window.tickWatch.longest;
};

// In the page: the median time from an up arrow dispatched to the first
// animation frame after the page waits again, the key drawn.
async function pressTimes(count) {
  const state = () => document.body.dataset.state;
  const waiting = () =>
    new Promise((resolve) => {
      if (state() === 'waiting') return resolve();
      const observer = new MutationObserver(() => {
        if (state() === 'waiting') {
          observer.disconnect();
          resolve();
        }
      });
      observer.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const times = [];
  for (let i = 0; i < count; i++) {
    await frame();
    const start = performance.now();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', code: 'ArrowUp', bubbles: true }));
    await waiting();
    await frame();
    times.push(performance.now() - start);
  }
  times.sort((x, y) => x - y);
  return times[Math.floor(count / 2)];
}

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
const ratio = (a, b) => (a / b).toFixed(2);

// A run kept over a reload and typed again at once: the keys of a long run
// less those of a short one, so that what both share (the page's loading,
// the process's start) drops out. The native replay types the same scripts,
// in turns with each other, as the page does below.
const kKeptLong = 200000;
const kKeptShort = 2000;
const keptScript = (ups) => `space "1" enter up*${ups}\n`;
const keptPaths = [kKeptShort, kKeptLong].map((ups) => {
  const path = join(dir, `kept-${ups}.keys`);
  writeFileSync(path, keptScript(ups));
  return path;
});
const nativeKept = [];
for (let run = 0; run < kRuns; run++) {
  const [short, long] = keptPaths.map((path) => {
    const start = process.hrtime.bigint();
    spawnSync(process.env.GAIKAKU_REPLAY, [path]);
    return Number(process.hrtime.bigint() - start) / 1e6;
  });
  nativeKept.push(long - short);
}

// The class's files, and the native --summary of them for the ratio, the
// process's start included.
const school = makeClass(kClassSize);
const summaryMs = [];
for (let run = 0; run < kRuns; run++) {
  const start = process.hrtime.bigint();
  spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', ...school.names], { cwd: school.dir });
  summaryMs.push(Number(process.hrtime.bigint() - start) / 1e6);
}
const classBase64 = school.paths.map((p) => readFileSync(p).toString('base64'));

// The classes measured side by side with the native --summary, and the
// page's side of it: the files made in the page, then dropped on it, and
// the time from the drop to the last card drawn.
const kSideBySideClasses = [40, 200];
const classesSideBySide = kSideBySideClasses.map((count) => {
  const made = count === kClassSize ? school : makeClass(count);
  return { school: made, base64: made.paths.map((p) => readFileSync(p).toString('base64')) };
});
const nativeSummaryMs = (files) => {
  const start = process.hrtime.bigint();
  spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', ...files.names], { cwd: files.dir });
  return Number(process.hrtime.bigint() - start) / 1e6;
};
async function dropAndTime([data, names]) {
  const files = data.map((base64, i) => {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
    return new File([bytes], names[i]);
  });
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(file);
  const start = performance.now();
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  await new Promise((resolve) => {
    const check = () => (GaikakuClassView.stats.drawn === files.length ? resolve() : requestAnimationFrame(check));
    check();
  });
  return GaikakuClassView.stats.doneMs - start;
}
const engines = (process.env.GAIKAKU_ENGINES || kEngines.join(',')).split(',');
for (const name of engines) {
  const engine = await launchEngine(name);
  try {
    // First frame: performance.now() at the first animation frame after the
    // first frame was drawn, which counts from the start of the navigation,
    // the file read from disk included.
    const page = [];
    const minimal = [];
    for (let run = 0; run < kRuns; run++) {
      /** @type {[string, number[], () => number][]} */
      const pages = [
        [pageUrl(), page, () => GaikakuPage.stats.firstShownMs],
        [minimalUrl, minimal, () => window.firstShownMs],
      ];
      for (const [url, into, read] of pages) {
        const tab = await engine.newPage();
        await tab.goto(url);
        await tab.waitFor(read);
        into.push(await tab.evaluate(read));
        await tab.close();
      }
    }
    const first = median(page);
    const reference = median(minimal);
    row(
      `${name}: first frame shown after the start of loading`,
      `${first.toFixed(1)} ms (minimal page ` + `${reference.toFixed(1)} ms, ratio ${ratio(first, reference)})`,
      `at most ${kFirstFrameLimitMs} ms`,
      first <= kFirstFrameLimitMs,
    );

    // A key press: from the up arrow dispatched to the animation frame that
    // shows it drawn, one press a frame, in the page and in the minimal page.
    const pagePress = [];
    const minimalPress = [];
    for (let run = 0; run < kRuns; run++) {
      const tab = await openPage(engine);
      await typeKeys(tab, [' ', '1', 'Enter']);
      pagePress.push(await tab.evaluate(pressTimes, kShownPresses));
      await tab.close();
      const bare = await engine.newPage();
      await bare.goto(minimalUrl);
      await waitUntilWaiting(bare);
      minimalPress.push(await bare.evaluate(pressTimes, kShownPresses));
      await bare.close();
    }
    const shown = median(pagePress);
    const shownReference = median(minimalPress);
    row(
      `${name}: an up arrow until its frame is shown`,
      `${shown.toFixed(1)} ms (minimal page ` +
        `${shownReference.toFixed(1)} ms, ratio ${ratio(shown, shownReference)})`,
      '',
      true,
    );

    // 10,000 presses, twice. Sent a hundred to each animation frame, 6,000 a
    // second, beyond any keyboard: the longest frame meanwhile, from one
    // animation frame to the next. Then queued in one go (one task of the
    // measuring script, timed apart), a backlog far beyond what a held key or
    // a fast hand makes: the time the program ran to take them (the page adds
    // up the time between its suspensions), and the time until the lesson
    // waits again, which includes the frames the browser drew meanwhile;
    // kBacklogs backlogs one after another.
    const perPress = [];
    const untilDone = [];
    const dispatchPerPress = [];
    const longest = [];
    const longTasks = [];
    for (let run = 0; run < kRuns; run++) {
      const tab = await openPage(engine);
      await typeKeys(tab, [' ', '1', 'Enter']);
      const result = await tab.evaluate(
        async ([presses, perFrame, backlogs]) => {
          const press = () =>
            document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', code: 'ArrowUp', bubbles: true }));
          // Resolves when the lesson waits again with every key taken.
          const waiting = () =>
            new Promise((resolve) => {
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
          // Only Chromium reports long tasks; elsewhere the count stays 0.
          if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) observer.observe({ type: 'longtask' });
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
          let dispatch = 0;
          let work = 0;
          let busy = 0;
          for (let backlog = 0; backlog < backlogs; backlog++) {
            const start = performance.now();
            const backlogDone = waiting();
            for (let i = 0; i < presses; i++) press();
            const dispatched = performance.now();
            const busyBefore = GaikakuPage.stats.busyMs;
            const done = await backlogDone;
            busy += GaikakuPage.stats.busyMs - busyBefore;
            dispatch += dispatched - start;
            work += done - dispatched;
          }

          let gap = 0;
          for (let i = 1; i < frames.length; i++) gap = Math.max(gap, frames[i] - frames[i - 1]);
          return { dispatch, work, busy, gap, tasks };
        },
        [kPresses, kPressesPerFrame, kBacklogs],
      );
      perPress.push((result.busy * 1000) / (kPresses * kBacklogs));
      untilDone.push((result.work * 1000) / (kPresses * kBacklogs));
      dispatchPerPress.push((result.dispatch * 1000) / (kPresses * kBacklogs));
      longest.push(result.gap);
      longTasks.push(result.tasks);
      await tab.close();
    }

    const press = median(perPress);
    row(
      `${name}: ${kPresses} up-arrow presses queued, ${kBacklogs} times, time a press`,
      `${press.toFixed(2)} µs of the program's time ` +
        `(native replay ${median(native).toFixed(3)} µs, ratio ${(press / median(native)).toFixed(1)}); ` +
        `${median(untilDone).toFixed(1)} µs from the last dispatched to the last taken, ` +
        `after ${median(dispatchPerPress).toFixed(1)} µs dispatching each`,
      '',
      true,
    );
    // The median run's longest frame: one frame late in one run of five is
    // the machine's (other processes, the display), not the page's.
    const worst = median(longest);
    row(
      `${name}: longest frame, ${kPressesPerFrame} presses a frame`,
      `${worst.toFixed(1)} ms (at worst ${Math.max(...longest).toFixed(1)} ms; ` +
        `tasks over 50 ms: ${Math.max(...longTasks)})`,
      `at most ${kFrameLimitMs} ms`,
      worst <= kFrameLimitMs,
    );

    // A run kept over a reload: the page keeps the script of a run, and a
    // reload types it again at once. From the start of the navigation to the
    // program's first wait for a key, every kept key typed, the frames the
    // browser drew meanwhile included; the short run's time taken from the
    // long one's, the two in turns.
    const keptMs = [];
    const keptBusy = [];
    for (let run = 0; run < kRuns; run++) {
      const times = [];
      for (const ups of [kKeptShort, kKeptLong]) {
        const tab = await openPage(engine);
        await tab.evaluate((script) => sessionStorage.setItem('gaikaku-keys', script), keptScript(ups));
        await tab.reload();
        await tab.waitFor(() => GaikakuPage.stats.firstWaitMs !== null);
        times.push(await tab.evaluate(() => ({ at: GaikakuPage.stats.firstWaitMs, busy: GaikakuPage.stats.busyMs })));
        await tab.close();
      }
      keptMs.push(times[1].at - times[0].at);
      keptBusy.push(times[1].busy - times[0].busy);
    }
    const kept = median(keptMs);
    row(
      `${name}: a run kept over a reload typed again, ${kKeptLong} keys less ${kKeptShort}`,
      `${kept.toFixed(1)} ms until the lesson waits (native replay of the same keys ` +
        `${median(nativeKept).toFixed(1)} ms, ratio ${ratio(kept, median(nativeKept))}); ` +
        `${median(keptBusy).toFixed(1)} ms of it the program's own time`,
      '',
      true,
    );

    // The class view: forty pictures dropped on the page (made in the page
    // beforehand, so that only the page's work is timed), from the drop to
    // the last card drawn, the worker's start included.
    const classMs = [];
    const firstCardMs = [];
    const classGap = [];
    const minimalGap = [];
    for (let run = 0; run < kRuns; run++) {
      const tab = await openPage(engine, { width: 1280, height: 800 });
      await tab.evaluate(
        ([data, names]) => {
          window.classFiles = data.map((base64, i) => {
            const text = atob(base64);
            const bytes = new Uint8Array(text.length);
            for (let k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
            return new File([bytes], names[i]);
          });
        },
        [classBase64, school.names],
      );
      await tab.evaluate(watchTicks);
      const start = await tab.evaluate(() => {
        const transfer = new DataTransfer();
        for (const file of window.classFiles) transfer.items.add(file);
        const at = performance.now();
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        return at;
      });
      await tab.waitFor((n) => GaikakuClassView.stats.drawn === n, kClassSize);
      classGap.push(await tab.evaluate(stopTicks));
      const { firstMs, doneMs } = await tab.evaluate(() => ({ ...GaikakuClassView.stats }));
      classMs.push(doneMs - start);
      firstCardMs.push(firstMs - start);
      await tab.close();

      const bare = await engine.newPage({ width: 1280, height: 800 });
      await bare.goto(cardsMinimalUrl);
      await bare.evaluate(watchTicks);
      await bare.evaluate((n) => window.showCards(n), kClassSize);
      await bare.waitFor((n) => window.drawn === n, kClassSize);
      minimalGap.push(await bare.evaluate(stopTicks));
      await bare.close();
    }
    const classView = median(classMs);
    const summary = median(summaryMs);
    row(
      `${name}: class view of ${kClassSize} pictures, drop to last card drawn`,
      `${classView.toFixed(1)} ms ` +
        `(gaikaku-replay --summary of the same files ${summary.toFixed(1)} ms, ratio ${ratio(classView, summary)}); ` +
        `the first card after ${median(firstCardMs).toFixed(1)} ms, the worker's start included`,
      '',
      true,
    );
    const gap = median(classGap);
    const minimalGapMs = median(minimalGap);
    row(
      `${name}: longest the page was busy at once while the ${kClassSize} cards were made`,
      `${gap.toFixed(1)} ms (a minimal page showing ${kClassSize} pictures from a worker ` +
        `${minimalGapMs.toFixed(1)} ms, ratio ${ratio(gap, minimalGapMs)})`,
      '',
      true,
    );

    // The class view of 40 and of 200 pictures against gaikaku-replay
    // --summary of the same files, its process's start included, measured
    // side by side: a native run, then the page's, kRuns times. From the
    // drop to the last card drawn, the workers' start included.
    for (const side of classesSideBySide) {
      const pageMs = [];
      const nativeMs = [];
      for (let run = 0; run < kRuns; run++) {
        nativeMs.push(nativeSummaryMs(side.school));
        const tab = await openPage(engine, { width: 1280, height: 800 });
        pageMs.push(await tab.evaluate(dropAndTime, [side.base64, side.school.names]));
        await tab.close();
      }
      const [classView, summary] = [median(pageMs), median(nativeMs)];
      row(
        `${name}: class view of ${side.school.names.length} pictures against --summary, side by side`,
        `${classView.toFixed(1)} ms (gaikaku-replay --summary ${summary.toFixed(1)} ms, ratio ${ratio(classView, summary)})`,
        '',
        true,
      );
    }
  } finally {
    await engine.close();
  }
}

console.log(`Figures of the page (median of ${kRuns} runs in each engine, this machine):`);
for (const [what, figure, limit] of rows) console.log(`  ${what}: ${figure}${limit ? `  [${limit}]` : ''}`);
if (failures.length > 0) {
  console.log(`Over the limit: ${failures.join(', ')}`);
  process.exitCode = 1;
}
