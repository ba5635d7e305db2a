/// <reference path="./page_globals.d.ts" />
// The page as a class uses it: pictures opened over a figure, はじめから
// without the network, a reload that keeps the figure, messages in
// Japanese, keys typed ahead of the program, the keyboard alone, a screen
// reader, and a damaged download. Every step waits for a state of the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';

import {
  attributeOf,
  engineCapabilities,
  engineName,
  isVisible,
  keysOfPicture,
  keysOfScript,
  pngChunks,
  scratchFolder,
  textOf,
  typeKeys,
  waitUntilWaiting,
  usePage,
  assertCanvasIs,
} from './support.mjs';

const examples = process.env.GAIKAKU_EXAMPLES;
const square = () => readFileSync(join(examples, 'square.keys'), 'utf8');

const can = await engineCapabilities();
// withPage opens the page (from disk, or from url), runs body on it and
// closes it; a script error on the page fails the test.
const { withPage, newPage } = usePage();

const state = (page) => page.evaluate(() => document.body.dataset.state);
const stats = (page) => page.evaluate(() => ({ ...GaikakuPage.stats }));
const waitForState = (page, name) => page.waitFor((s) => document.body.dataset.state === s, name);

function temporaryFile(name, bytes) {
  const path = join(scratchFolder('gaikaku-class-'), name);
  writeFileSync(path, bytes);
  return path;
}

// The picture gaikaku-replay --png writes for a script (it carries the keys).
function replayPicture(script) {
  const dir = scratchFolder('gaikaku-class-');
  writeFileSync(join(dir, 'keys.keys'), script);
  const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--png', join(dir, 'picture.png'), join(dir, 'keys.keys')]);
  assert.ok(run.status === 0 || run.status === 3, `gaikaku-replay failed: ${run.stderr}`);
  return readFileSync(join(dir, 'picture.png'));
}

// The text layer gaikaku-replay --text writes for a script: its lines with
// something on them, without the spaces around.
function replayLines(script) {
  const dir = scratchFolder('gaikaku-class-');
  writeFileSync(join(dir, 'keys.keys'), script);
  const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--text', join(dir, 'text.txt'), join(dir, 'keys.keys')]);
  assert.ok(run.status === 0 || run.status === 3, `gaikaku-replay failed: ${run.stderr}`);
  return readFileSync(join(dir, 'text.txt'), 'utf8')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l);
}

// The lines the live region holds for a screen reader, the same way.
const liveLines = (page) =>
  page.evaluate(() =>
    [...document.getElementById('lines').children].map((line) => line.textContent.trim()).filter((l) => l),
  );

// The keys of the opened picture typed, the lesson waiting for the next.
const waitUntilPlayed = (page, runs) =>
  page.waitFor(
    (n) => GaikakuPage.stats.runs === n && !GaikakuPage.stats.playing && document.body.dataset.state === 'waiting',
    runs,
  );

async function savedKeys(page) {
  return keysOfPicture((await page.download(() => page.click('#save'))).bytes);
}

// Chooses a file of these bytes with the page's file chooser.
const chooseFile = (page, name, bytes) => page.setFiles('#chooser', temporaryFile(name, bytes));

// A touch where the engine's driver has one, else a mouse click at the
// same place: the page takes both at pointerdown.
const touchWord = can.touch ? 'a touch' : `a click (${engineName()}'s driver has no touch input)`;

describe('opening a picture over a figure', () => {
  const triangle = 'space "120" enter up*60 enter "120" enter up*60 enter';

  test('asks first; 開く draws the picture alone on the canvas', async () => {
    await withPage({}, async (page) => {
      // The closed square leaves its quit prompt and hint on the screen.
      await typeKeys(page, keysOfScript(square()));
      await chooseFile(page, 'triangle.png', replayPicture(triangle));
      await page.waitFor(() => /** @type {HTMLDialogElement} */ (document.getElementById('ask')).open);
      assert.match(await textOf(page, '#ask'), /画像を開きますか/);
      await page.click('#ask-open');
      await waitUntilPlayed(page, 2);
      await assertCanvasIs(page, triangle, 'the opened picture');
    });
  });

  for (const [how, answer] of [
    ['Enter on やめる', 'Enter'],
    ['Esc', 'Escape'],
    [`${touchWord} on やめる`, 'tap'],
  ]) {
    test(`${how} keeps the figure, and the lesson gets none of the question's keys`, async () => {
      await withPage({ touch: true }, async (page) => {
        const figure = 'space "90" enter up*20 enter';
        await typeKeys(page, keysOfScript(figure));
        const queued = (await stats(page)).queued;
        await chooseFile(page, 't.png', replayPicture(triangle));
        await page.waitFor(() => /** @type {HTMLDialogElement} */ (document.getElementById('ask')).open);
        if (answer === 'Enter') {
          // Tab goes between the two answers and stays in the question.
          for (const expected of ['ask-open', 'ask-cancel']) {
            await page.press('Tab');
            assert.equal(await page.evaluate(() => document.activeElement.id), expected);
          }
        }
        if (answer === 'tap') await page.tap('#ask-cancel');
        else await page.press(answer);
        await page.waitFor(() => !(/** @type {HTMLDialogElement} */ (document.getElementById('ask')).open));
        await waitUntilWaiting(page);
        const after = await stats(page);
        assert.equal(after.queued, queued, 'keys reached the lesson');
        assert.equal(after.runs, 1, 'a new run was started');
        await assertCanvasIs(page, figure, 'the figure');
        // The lesson has the keys again.
        await typeKeys(page, [...'45', 'Enter', 'ArrowUp']);
        await assertCanvasIs(page, `${figure} "45" enter up`, 'the figure typed on');
      });
    });
  }
});

describe('はじめから', () => {
  test('starts the lesson again in place, with the server gone', async () => {
    const html = readFileSync(process.env.GAIKAKU_PAGE);
    // The server counts what it is asked for; once gone, it answers nothing.
    let requests = 0;
    let gone = false;
    const server = createServer((request, response) => {
      requests++;
      if (gone) {
        request.socket.destroy();
        return;
      }
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(html);
    });
    await /** @type {Promise<void>} */ (new Promise((resolve) => server.listen(0, '127.0.0.1', resolve)));
    try {
      await withPage(
        {},
        async (page) => {
          await typeKeys(page, [' ', '-', '1']);
          await page.press('Enter');
          await waitForState(page, 'ended');
          gone = true;
          server.closeAllConnections();
          const fetched = requests;
          await page.click('#restart');
          await waitUntilWaiting(page);
          assert.equal((await stats(page)).runs, 2);
          assert.equal(requests, fetched, 'はじめから fetched something');
          await assertCanvasIs(page, '', 'the instruction screen');
          assert.equal(await isVisible(page, '#restart'), false);
          await typeKeys(page, [' ', ...'60', 'Enter', 'ArrowUp']);
          await assertCanvasIs(page, 'space "60" enter up', 'the new run');
        },
        // A server listening on TCP has an address, not a pipe's name.
        `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}/gaikaku.html`,
      );
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });
});

describe('a reload', () => {
  const figure = 'space "90" enter up*20 enter "45" enter up*7';
  // Whether leaving the page now would make the browser ask.
  const asksBeforeLeaving = (page) =>
    page.evaluate(() => {
      const leaving = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(leaving);
      return leaving.defaultPrevented;
    });

  test('brings the figure back as it was, with its keys', async () => {
    await withPage({}, async (page) => {
      assert.equal(await asksBeforeLeaving(page), false, 'at the instruction screen');
      await typeKeys(page, keysOfScript(figure));
      assert.equal(await asksBeforeLeaving(page), true, 'with a figure under way');
      const keys = await savedKeys(page);
      await page.reload();
      await waitUntilWaiting(page);
      await assertCanvasIs(page, figure, 'after the reload');
      assert.equal(await savedKeys(page), keys, 'the keys of the run');
      assert.equal((await stats(page)).playing, false);
      // The figure goes on from where it was, and a second reload keeps that.
      await typeKeys(page, ['ArrowUp', 'ArrowUp']);
      await page.reload();
      await waitUntilWaiting(page);
      await assertCanvasIs(page, `${figure} up*2`, 'after the second reload');
    });
  });

  test('after the end shows the last screen again and asks nothing before leaving', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, keysOfScript(square()));
      await page.press('1');
      await waitForState(page, 'ended');
      assert.equal(await asksBeforeLeaving(page), false, 'after the end');
      await page.reload();
      await waitForState(page, 'ended');
      await assertCanvasIs(page, `${square()} "1"`, 'the last screen');
      await page.click('#restart');
      await waitUntilWaiting(page);
      await page.reload();
      await waitUntilWaiting(page);
      await assertCanvasIs(page, '', 'はじめから, then a reload');
    });
  });
});

describe('messages', () => {
  const picture = replayPicture('space "90" enter up*20');
  // The same picture with its keys chunk left out.
  const withoutKeys = () => {
    const kept = [picture.subarray(0, 8)];
    for (let at = 8; at < picture.length;) {
      const length = picture.readUInt32BE(at);
      if (picture.toString('latin1', at + 4, at + 8) !== 'iTXt') kept.push(picture.subarray(at, at + 12 + length));
      at += 12 + length;
    }
    const bytes = Buffer.concat(kept);
    assert.ok(pngChunks(bytes).every((c) => c.type !== 'iTXt'));
    return bytes;
  };
  for (const [what, bytes, text] of [
    [
      'a picture without keys',
      withoutKeys(),
      'キーの記録が入っていない画像です（この授業のプログラムで保存した画像ではありません）。',
    ],
    ['a picture cut in half', picture.subarray(0, picture.length / 2), '画像が途中で切れています。'],
    ['a text file', Buffer.from('space "90" enter\n'), '保存した画像のファイルではありません。'],
    [
      'a file over 16 MiB',
      Buffer.concat([picture, Buffer.alloc(16 << 20)]),
      '大きすぎて、保存した画像でもキーの記録でもありません。',
    ],
  ]) {
    test(`${what} is refused in Japanese, and the message goes at the next key`, async () => {
      await withPage({}, async (page) => {
        await chooseFile(page, 'x.png', bytes);
        await page.waitFor(() => GaikakuPage.stats.refusedPictures === 1);
        const message = await textOf(page, '#message');
        assert.ok(message.startsWith('この画像は開けません。') && message.endsWith(text), `the message: ${message}`);
        assert.doesNotMatch(message, /[A-Za-z]/, 'a word of English');
        assert.ok(await isVisible(page, '#status'));
        await waitUntilWaiting(page);
        await typeKeys(page, [' ']);
        assert.equal(await isVisible(page, '#status'), false, 'the message stays');
        await assertCanvasIs(page, 'space', 'the lesson after the refusal');
      });
    });
  }
});

describe('keys typed ahead', () => {
  test('the screen the program ended on is shown, though it never waited on it', async () => {
    await withPage({}, async (page) => {
      // All in one task, before the program runs again: the last key is
      // queued when the quit prompt is drawn.
      await page.evaluate(() => {
        for (const key of ['Enter', ...'69.5', 'Enter', 'ArrowDown', 'ArrowUp', '1']) {
          document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        }
      });
      await waitForState(page, 'ended');
      await assertCanvasIs(page, 'enter "69.5" enter down up "1"', 'the last screen');
    });
  });
});

describe('the keyboard alone', () => {
  const focused = (page) =>
    page.evaluate(() => {
      const el = /** @type {HTMLElement} */ (document.activeElement);
      return el.id || el.dataset.key || el.textContent;
    });

  test('Tab goes through every button and back to the lesson, which never sees it', async () => {
    await withPage({}, async (page) => {
      const buttons = await page.evaluate(() =>
        [.../** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll('#panel button'))]
          .filter((b) => b.getClientRects().length > 0)
          .map((b) => b.id || b.dataset.key),
      );
      assert.equal(await focused(page), 'screen');
      // The canvas has the focus from the start, with no ring round the lesson.
      assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none');
      const seen = [];
      for (let i = 0; i < buttons.length; i++) {
        await page.press('Tab');
        seen.push(await focused(page));
        // Where the focus is shows.
        assert.notEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none');
      }
      assert.deepEqual(seen, buttons);
      await page.press('Tab');
      assert.equal(await focused(page), 'screen', 'Tab after the last button');
      assert.notEqual(
        await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle),
        'none',
        'no ring on the lesson after Tab',
      );
      await page.press('Shift+Tab');
      assert.equal(await focused(page), buttons.at(-1), 'Shift+Tab from the lesson');
      assert.equal((await stats(page)).queued, 0, 'Tab reached the lesson');
      await assertCanvasIs(page, '', 'after the Tabs');
    });
  });

  test('Enter and Space on a button are that button; Tab back, the lesson has its keys', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ', '4']);
      assert.equal(await focused(page), 'ime', 'the angle prompt has the text field');
      const tabTo = async (name) => {
        for (let i = 0; i < 40 && (await focused(page)) !== name; i++) await page.press('Tab');
        assert.equal(await focused(page), name);
      };
      await tabTo('save');
      const queued = (await stats(page)).queued;
      for (const key of ['Enter', ' ']) {
        await page.download(() => page.press(key));
        await waitUntilWaiting(page);
      }
      assert.equal((await stats(page)).pictures, 2, 'pictures saved');
      assert.equal((await stats(page)).queued, queued + 2, 'more than the two picture requests were queued');
      await tabTo('ime');
      await typeKeys(page, ['4', 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp']);
      await assertCanvasIs(page, 'space "44" enter up*3', 'typed on after the buttons');
    });
  });
});

describe('a screen reader', () => {
  test("the live region holds the lesson's lines as the screen shows them", async () => {
    await withPage({}, async (page) => {
      assert.equal(await attributeOf(page, '#screen', 'role'), 'img');
      assert.ok(await attributeOf(page, '#screen', 'aria-label'));
      assert.equal(await attributeOf(page, '#lines', 'aria-live'), 'polite');
      // Each step types the keys after those of the step before.
      const steps = [
        ['the instruction screen', ''],
        ['the angle prompt', 'space'],
        ['a side fixed', 'space "90" enter up*20 enter'],
      ];
      let typed = 0;
      for (const [what, script] of steps) {
        const keys = keysOfScript(script);
        await typeKeys(page, keys.slice(typed));
        typed = keys.length;
        const expected = replayLines(script);
        assert.ok(expected.length > 0);
        assert.deepEqual(await liveLines(page), expected, what);
      }
    });
  });
});

describe('a damaged page', () => {
  const html = readFileSync(process.env.GAIKAKU_PAGE, 'utf8');
  const start = html.indexOf('>', html.indexOf('<script id="program"')) + 1;
  const end = html.indexOf('</script>', start);
  const data = html.slice(start, end);
  const quarter = Math.floor(data.length / 16) * 4;
  const flipped = data[quarter] === 'A' ? 'B' : 'A';
  // A stream cut in the middle must end in the message, never in a wait.
  const cases = [
    [
      'half the program cut out, the end of the file kept',
      html.slice(0, start + quarter) + data.slice(3 * quarter) + html.slice(end),
    ],
    ['the file cut in the middle of the program', html.slice(0, start + 2 * quarter)],
    ['one letter of the program changed', html.slice(0, start + quarter) + flipped + html.slice(start + quarter + 1)],
    ['no program at all', html.slice(0, html.indexOf('<script id="program"')) + html.slice(end + 9)],
  ];
  for (const [what, page] of cases) {
    test(`${what}: the page says in Japanese that the file is damaged`, async () => {
      const tab = await newPage();
      try {
        await tab.goto(pathToFileURL(temporaryFile('gaikaku.html', page)).href);
        await waitForState(tab, 'damaged');
        assert.ok(await isVisible(tab, '#damaged'));
        assert.match(await textOf(tab, '#damaged'), /こわれています。もう一度ダウンロードしてください。/);
      } finally {
        await tab.close();
      }
    });
  }
});

describe('the sound on an iPad', () => {
  // An audio context that starts suspended and can be interrupted, as
  // Safari's: what the page asks of it is counted.
  function fakeAudio() {
    class FakeAudioContext extends EventTarget {
      constructor() {
        super();
        this.state = 'suspended';
        this.sampleRate = 48000;
        this.currentTime = 0;
        this.destination = {};
        window.fakeAudio = this;
        window.audioResumes = 0;
      }
      resume() {
        window.audioResumes++;
        this.state = 'running';
        this.dispatchEvent(new Event('statechange'));
        return Promise.resolve();
      }
      interrupt() {
        this.state = 'interrupted';
        this.dispatchEvent(new Event('statechange'));
      }
      createBuffer(channels, length) {
        return { duration: 0.15, getChannelData: () => new Float32Array(length) };
      }
      createBufferSource() {
        return { connect() {}, start() {} };
      }
    }
    // The fake has only what the page asks of an audio context.
    window.AudioContext = /** @type {any} */ (FakeAudioContext);
  }

  // The page makes its audio context at the first gesture, so that one put
  // in place once the page has loaded is the one it makes.
  test(`${touchWord} starts it, and the next one after an interruption starts it again`, async () => {
    await withPage({ touch: true }, async (page) => {
      await page.evaluate(fakeAudio);
      await page.tap('#screen');
      await page.waitFor(() => window.fakeAudio?.state === 'running');
      await page.evaluate(() => window.fakeAudio.interrupt());
      const resumes = await page.evaluate(() => window.audioResumes);
      await page.tap('#screen');
      await page.waitFor(() => window.fakeAudio.state === 'running');
      assert.equal(await page.evaluate(() => window.audioResumes), resumes + 1);
      await assertCanvasIs(page, '', 'touching the screen is no key');
    });
  });
});
