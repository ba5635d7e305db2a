// A class's files for the class view's test and figures: pictures that
// gaikaku-replay --png made of varied key scripts, under the names a teacher
// gives them, two files that cannot be read among them, and the CSV that
// gaikaku-replay --summary makes of them all.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { scratchFolder } from './scratch_folder.mjs';

// Varied figures: polygons that close, stars, open figures, a refused angle
// asked again, a restart by the angle 0 and by 9 at the quit prompt, the end
// of the program, fractional angles.
function figureScript(i) {
  const side = (angle, presses, last = false) => `"${angle}" enter up*${presses}${last ? '' : ' enter'}`;
  const polygon = (angles, presses) => angles.map((a, k) => side(a, presses, k === angles.length - 1)).join(' ');
  const n = 3 + (i % 10);
  const presses = 12 + (i % 7) * 3;
  switch (i % 8) {
    case 0:
      return `space ${polygon(Array(n).fill(360 / n), presses)}`;
    case 1:
      return `space ${polygon(Array(5).fill(144), presses)}`;
    case 2:
      return `space ${side(60 + i, presses)} ${side(45, presses)}`;
    case 3:
      return `space "200" enter ${polygon(Array(4).fill(90), presses)}`;
    case 4:
      return `space ${side(30, presses)} "0" enter ${side(120, presses)} ${side(120, presses)}`;
    case 5:
      return `space ${polygon(Array(4).fill(90), presses)} "9" space ${side(72.5, presses)}`;
    case 6:
      return `space ${polygon(Array(3).fill(120), presses)} "1"`;
    default:
      return `space ${side(100 + i / 4, presses)} "-1" enter`;
  }
}

// The class's files: pictures the replay made, under names a teacher gives
// (one with a comma, which the CSV quotes), and two that cannot be read; in
// a folder that goes when the process ends.
export function makeClass(count) {
  const dir = scratchFolder('gaikaku-classview-');
  const names = [];
  const scripts = new Map();
  for (let i = 0; i < count - 2; i++) {
    const name = i === 7 ? `3組,${i + 1}番.png` : `3組${i + 1}番.png`;
    writeFileSync(join(dir, 'keys.keys'), figureScript(i));
    const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--png', join(dir, name), join(dir, 'keys.keys')]);
    if (run.status !== 0 && run.status !== 3) throw new Error(`gaikaku-replay failed (${run.status}): ${run.stderr}`);
    names.push(name);
    scripts.set(name, figureScript(i));
  }
  writeFileSync(join(dir, 'メモ.png'), 'not a picture\n');
  writeFileSync(join(dir, '空.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  names.splice(5, 0, 'メモ.png');
  names.splice(20, 0, '空.png');
  const summary = spawnSync(process.env.GAIKAKU_REPLAY, ['--summary', ...names], { cwd: dir });
  if (summary.status !== 1)
    throw new Error(`--summary should refuse the two files (${summary.status}): ${summary.stderr}`);
  return { dir, names, scripts, paths: names.map((n) => join(dir, n)), csv: summary.stdout };
}

/**
 * Waits until the class view has drawn count cards and the table can be
 * saved: every file read.
 * @param {import('./engines/index.mjs').EnginePage} page
 * @param {number} count
 */
export const allDrawn = (page, count) =>
  page.waitFor(
    (n) =>
      GaikakuClassView.stats.drawn === n &&
      !(/** @type {HTMLButtonElement} */ (document.getElementById('class-csv')).disabled),
    count,
  );

/**
 * Waits until a card opened from the class view has played its picture into
 * the lesson: the second run, its keys all typed, the view gone.
 * @param {import('./engines/index.mjs').EnginePage} page
 */
export const cardPlayed = (page) =>
  page.waitFor(
    () =>
      GaikakuPage.stats.runs === 2 &&
      !GaikakuPage.stats.playing &&
      document.body.dataset.state === 'waiting' &&
      document.getElementById('class-view').hidden,
  );
