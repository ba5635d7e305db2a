/// <reference path="./page_globals.d.ts" />
// The browser page in one browser engine (GAIKAKU_ENGINE: chromium, firefox
// or webkit; engines/): the same lesson as the window, pixel for pixel. Every
// step waits for the page to say that it waits for a key with nothing
// queued; nothing here depends on how long anything takes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';
import { describe, test } from 'node:test';

import {
  canvasRgb,
  decodePng,
  differingPixels,
  kHeight,
  kWidth,
  keyScriptsIn,
  keysOfPicture,
  keysOfScript,
  engineCapabilities,
  engineName,
  replayRgb,
  scratchFolder,
  typeKeys,
  waitUntilWaiting,
  usePage,
  assertCanvasIs,
} from './support.mjs';

const examples = process.env.GAIKAKU_EXAMPLES;

const can = await engineCapabilities();
// withPage opens the page, runs body on it and closes it; a script error on
// the page fails the test.
const { withPage, newPage } = usePage();

// Saves through the button (or Ctrl+S) and returns the downloaded file.
async function savePicture(page, how) {
  const file = await page.download(() => (how === 'button' ? page.click('#save') : page.press('Control+S')));
  assert.match(file.name, /^gaikaku-\d{8}-\d{6}\.png$/);
  return file.bytes;
}

const stats = (page) => page.evaluate(() => ({ ...GaikakuPage.stats }));
const textOf = (page, id) => page.evaluate((which) => document.getElementById(which).textContent, id);
const activeId = (page) => page.evaluate(() => document.activeElement.id);

describe('the example key scripts', () => {
  for (const name of keyScriptsIn(examples)) {
    test(`${name}: the canvas and the saved picture are the replay's`, async () => {
      const script = readFileSync(join(examples, name), 'utf8');
      await withPage({}, async (page) => {
        await typeKeys(page, keysOfScript(script));
        await assertCanvasIs(page, script, 'canvas');
        const replay = replayRgb(script);
        for (const how of ['button', 'ctrl+s']) {
          const png = await savePicture(page, how);
          const picture = decodePng(png);
          assert.equal(picture.width, kWidth);
          assert.equal(picture.height, kHeight);
          assert.equal(differingPixels(picture.rgb, replay), 0, `${how}: saved pixels differing from the replay`);
          // The keys the picture carries draw it again.
          const keys = keysOfPicture(png);
          assert.ok(keys, 'the picture carries its keys');
          assert.equal(differingPixels(replayRgb(keys), replay), 0, 'the carried keys draw another picture');
        }
        // Saving is no key of the lesson: the screen is as it was.
        await waitUntilWaiting(page);
        await assertCanvasIs(page, script, 'after saving');
      });
    });
  }
});

describe('random figures', () => {
  // A small deterministic generator (mulberry32): the figures repeat.
  function generator(seed) {
    let state = seed >>> 0;
    return (n) => {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = state;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * n);
    };
  }
  // Sides at angles of 20 to 99 degrees, some with a decimal: no angle
  // starts with the 1 that would end the lesson if a side came back to A.
  const below = generator(20240923);
  for (let figure = 0; figure < 3; figure++) {
    const sides = [];
    for (let side = 2 + below(4); side > 0; side--) {
      const angle = `${20 + below(80)}${below(3) === 0 ? `.${below(10)}` : ''}`;
      sides.push(`"${angle}" enter up*${1 + below(30)} down*${below(3)} enter`);
    }
    const script = `space ${sides.join(' ')}`;
    test(`${script}: the canvas is the replay's`, async () => {
      await withPage({}, async (page) => {
        await typeKeys(page, keysOfScript(script));
        await assertCanvasIs(page, script, 'canvas');
      });
    });
  }
});

describe('the angle prompt', () => {
  test('full-width digits committed by an input method arrive as in the window', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ']);
      assert.equal((await stats(page)).textInput, true, 'the prompt wants text');
      assert.equal(await activeId(page), 'ime');
      const before = (await stats(page)).queued;
      await page.typeText('１２０');
      await waitUntilWaiting(page);
      assert.equal((await stats(page)).queued, before + 3, 'three characters committed');
      await typeKeys(page, ['Enter', ...Array(20).fill('ArrowUp')]);
      await assertCanvasIs(page, 'space "１２０" enter up*20', 'after １２０');
      // Outside the prompt no text field has the focus: the input method
      // cannot take the arrows.
      assert.equal((await stats(page)).textInput, false);
      assert.notEqual(await activeId(page), 'ime');
    });
  });

  test(
    'nothing reaches the lesson while an input method composes',
    {
      skip: !can.compose && `${engineName()}'s driver cannot compose with an input method (Chromium's DevTools can)`,
    },
    async () => {
      await withPage({}, async (page) => {
        await typeKeys(page, [' ']);
        const before = (await stats(page)).queued;
        // Composing: the input method shows "１２" and has not committed it.
        await page.compose('１２');
        await page.compose('１２０');
        assert.equal((await stats(page)).queued, before, 'nothing reaches the lesson while composing');
        await page.typeText('１２０');
        await waitUntilWaiting(page);
        assert.equal((await stats(page)).queued, before + 3, 'three characters committed');
        await typeKeys(page, ['Enter', 'ArrowUp']);
        await assertCanvasIs(page, 'space "１２０" enter up', 'after the composed １２０');
      });
    },
  );

  test('a bad angle is refused with a beep and the figure is kept', async () => {
    await withPage({}, async (page) => {
      const figure = ['Enter', ...'90', 'Enter', ...Array(30).fill('ArrowUp'), 'Enter'];
      await typeKeys(page, [' ', ...figure.slice(1)]);
      const beeps = (await stats(page)).beeps;
      await typeKeys(page, [...'1-2', 'Enter']);
      assert.equal((await stats(page)).beeps, beeps + 1, 'a line that is no number beeps');
      await typeKeys(page, [...'200', 'Enter']);
      const refused = 'space "90" enter up*30 enter "1-2" enter "200" enter';
      await assertCanvasIs(page, refused, 'after the refused angles');
      // The prompt is open again and takes a good angle.
      await typeKeys(page, [...'45', 'Enter', 'ArrowUp']);
      await assertCanvasIs(page, `${refused} "45" enter up`, 'after a good angle');
    });
  });
});

describe('the keypad', () => {
  test('keypad digits, point and Enter type like the main keys, as in the window', async () => {
    await withPage({}, async (page) => {
      const keypad = async (code, numLock) => {
        await page.pressKeypad(code, { numLock });
        await waitUntilWaiting(page);
      };
      // With Num Lock off Numpad3 is PageDown: outside a line input the
      // keypad keys are the digits all the same.
      await keypad('Numpad3', false);
      for (const code of ['Numpad4', 'Numpad5', 'NumpadDecimal', 'Numpad5']) await keypad(code, true);
      // Within the line input, Num Lock off types nothing, as in the window.
      await keypad('Numpad4', false);
      await typeKeys(page, ['NumpadEnter', ...Array(10).fill('ArrowUp'), 'NumpadEnter']);
      await keypad('Numpad9', true);
      await keypad('Numpad0', true);
      await typeKeys(page, ['NumpadEnter', 'ArrowUp']);
      await assertCanvasIs(page, '"3" "45.5" enter up*10 enter "90" enter up', 'keypad');
    });
  });
});

describe('the on-screen keys', () => {
  const how = can.touch ? 'touch' : 'pointer';
  const title = can.touch
    ? 'touch keys type like the keyboard'
    : `the keys type like the keyboard under a mouse pointer (${engineName()}'s driver has no touch input)`;
  test(title, async () => {
    await withPage({ touch: true }, async (page) => {
      // Without a touch screen the keys show at ⌨, as for a mouse.
      if (!can.touch) await page.click('#show-keys');
      const tap = async (key, times = 1) => {
        for (let i = 0; i < times; i++) {
          await page.tap(`#keys button[data-key="${key}"]`);
          await waitUntilWaiting(page);
        }
      };
      await tap('enter');
      await tap('1');
      await tap('2');
      await tap('bs');
      await tap('.');
      await tap('5');
      await tap('enter');
      await tap('up', 12);
      await tap('down', 2);
      await tap('enter');
      await tap('-');
      await tap('0');
      await tap('enter');
      await assertCanvasIs(page, 'enter "12" bs ".5" enter up*12 down*2 enter "-0" enter', `${how} keys`);
      // The keys stand below the picture or beside it, never over it.
      const [screen, panel] = await page.evaluate(() =>
        [document.getElementById('screen'), document.getElementById('panel')].map((e) =>
          e.getBoundingClientRect().toJSON(),
        ),
      );
      assert.ok(
        screen.bottom <= panel.top || screen.right <= panel.left,
        `the screen (${screen.right}, ${screen.bottom}) reaches the keys (${panel.left}, ${panel.top})`,
      );
    });
  });
});

describe('the end of the program', () => {
  for (const [what, script] of [
    ['a negative angle', 'space "-1" enter'],
    ['1 at the quit prompt', `${readFileSync(join(examples, 'square.keys'), 'utf8')}\n"1"`],
  ]) {
    test(`${what} ends it; the last screen stays and はじめから starts again`, async () => {
      await withPage({}, async (page) => {
        const keys = keysOfScript(script);
        for (const key of keys.slice(0, -1)) await typeKeys(page, [key]);
        await page.press(keys.at(-1));
        await page.waitFor(() => document.body.dataset.state === 'ended');
        await assertCanvasIs(page, script, 'the last screen');
        assert.match(await textOf(page, 'status'), /はじめから/);
        assert.ok(
          await page.evaluate(() => {
            const box = document.getElementById('restart').getBoundingClientRect();
            return box.width > 0 && box.height > 0;
          }),
          'はじめから is shown',
        );
        // Keys after the end reach nothing.
        const taken = (await stats(page)).taken;
        await page.press('Enter');
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'ended');
        assert.equal((await stats(page)).taken, taken, 'a key after the end was taken');
        await page.click('#restart');
        await waitUntilWaiting(page);
        await assertCanvasIs(page, '', 'after はじめから');
      });
    });
  }
});

describe('scaling', () => {
  // The scale the page must choose in the room the panel leaves (beside the
  // screen or below it): the largest size that fits, one canvas pixel a
  // device pixel, unless the largest whole number of device pixels a screen
  // pixel can have comes within a tenth of it.
  async function checkScale(page, ratio) {
    const { scale, fit, rect, panel, backing, innerWidth, innerHeight } = await page.evaluate(() => ({
      scale: GaikakuPage.stats.scale,
      fit: GaikakuPage.stats.fit,
      rect: document.getElementById('screen').getBoundingClientRect().toJSON(),
      panel: document.getElementById('panel').getBoundingClientRect().toJSON(),
      backing: [
        /** @type {HTMLCanvasElement} */ (document.getElementById('screen')).width,
        /** @type {HTMLCanvasElement} */ (document.getElementById('screen')).height,
      ],
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
    }));
    const shown = panel.width > 0 && panel.height > 0;
    const roomWidth = shown && panel.left > 0 ? panel.left : innerWidth;
    const roomHeight = shown && panel.left === 0 ? panel.top : innerHeight;
    const room = Math.min(Math.floor(roomWidth * ratio) / kWidth, Math.floor(roomHeight * ratio) / kHeight);
    if (Math.floor(room) >= room * 0.9) {
      assert.equal(fit, 'whole', `a whole scale fits ${room}`);
      assert.equal(scale, Math.floor(room), `scale ${scale} is not the largest whole one in ${room}`);
      assert.equal(rect.width * ratio, kWidth * scale, 'width in device pixels');
      assert.equal(rect.height * ratio, kHeight * scale, 'height in device pixels');
    } else {
      assert.equal(fit, 'mapped', `no whole scale fills ${room}`);
      const near = (drawn, size) => Math.abs(drawn * ratio - size * room) <= 1;
      assert.ok(
        near(rect.width, kWidth) && near(rect.height, kHeight),
        `${rect.width} x ${rect.height} does not fill the room at ${room}`,
      );
      assert.deepEqual(
        backing,
        [Math.round(rect.width * ratio), Math.round(rect.height * ratio)],
        'a canvas pixel a device pixel',
      );
    }
    const apart = rect.right <= panel.left + 0.01 || rect.bottom <= panel.top + 0.01;
    assert.ok(!shown || apart, 'the screen under the panel');
    // Layout keeps positions in 1/64 of a CSS pixel, and painting snaps them
    // to the nearest device pixel: within a tenth of one is on it.
    const onDevicePixel = (v) => Math.abs(v * ratio - Math.round(v * ratio)) < 0.1;
    assert.ok(
      onDevicePixel(rect.left) && onDevicePixel(rect.top),
      `the screen starts at ${rect.left * ratio}, ${rect.top * ratio} device pixels`,
    );
    return scale;
  }

  // The reason an engine's driver cannot give a page this device pixel
  // ratio, or false.
  const cannotScale = (ratio) => {
    if (ratio === 1 || can.deviceScaleFactor === true) return false;
    if (can.deviceScaleFactor === 'integer' && Number.isInteger(ratio)) return false;
    return `${engineName()} scales its window by whole numbers only`;
  };
  for (const ratio of [1, 2, 1.25]) {
    const title = `resizing keeps every screen pixel on device pixels (device pixel ratio ${ratio})`;
    test(title, { skip: cannotScale(ratio) }, async () => {
      await withPage({ deviceScaleFactor: ratio }, async (page) => {
        const seen = new Set();
        for (const [width, height] of [
          [1400, 1000],
          [700, 560],
          [2000, 1400],
          [1300, 700],
          [3000, 2000],
        ]) {
          await page.setViewport({ width, height });
          await page.waitFor(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height]);
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
          seen.add(await checkScale(page, ratio));
        }
        assert.equal(await page.evaluate(() => window.devicePixelRatio), ratio, 'the device pixel ratio');
        assert.ok(seen.size >= 3, `only the scales ${[...seen]} were tried`);
      });
    });
  }

  test('全画面 goes full screen through the Fullscreen API, still on device pixels', async () => {
    await withPage({}, async (page) => {
      const backingOf = () => {
        const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
        return [canvas.width, canvas.height];
      };
      const [width, height] = await page.evaluate(backingOf);
      await page.click('#fullscreen');
      await page.waitFor(() => document.fullscreenElement !== null);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
      await checkScale(page, 1);
      await page.press('F11');
      // The page leaves full screen before the window has its size back:
      // the canvas is laid out for the window again once it has.
      await page.waitFor(
        ([w, h]) => {
          const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
          return document.fullscreenElement === null && canvas.width === w && canvas.height === h;
        },
        [width, height],
      );
      // Neither reached the lesson.
      await assertCanvasIs(page, '', 'after full screen');
    });
  });
});

describe('opening a picture', () => {
  const square = () => readFileSync(join(examples, 'square.keys'), 'utf8');

  // The PNG gaikaku-replay --png writes for a script: it carries the keys.
  function replayPicture(script) {
    const dir = scratchFolder('gaikaku-open-');
    writeFileSync(join(dir, 'keys.keys'), script);
    const run = spawnSync(process.env.GAIKAKU_REPLAY, ['--png', join(dir, 'picture.png'), join(dir, 'keys.keys')]);
    assert.ok(run.status === 0 || run.status === 3, `gaikaku-replay failed: ${run.stderr}`);
    return join(dir, 'picture.png');
  }

  // The keys of the opened picture typed, the lesson waiting for the next.
  // They are typed at the class pace of the window's --play, half a minute
  // for the square, so the wait is for the state however long it takes (the
  // test's own time limit still holds).
  const waitUntilPlayed = (page, runs) =>
    page.waitFor(
      (n) => GaikakuPage.stats.runs === n && !GaikakuPage.stats.playing && document.body.dataset.state === 'waiting',
      runs,
    );

  test('a chosen picture types its keys into a new lesson, which then stays live', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ', '4', '5', 'Enter', 'ArrowUp']); // a lesson under way is replaced
      await page.setFiles('#chooser', replayPicture(square()));
      // once the student says so
      await page.waitFor(() => /** @type {HTMLDialogElement} */ (document.getElementById('ask')).open);
      await page.click('#ask-open');
      await waitUntilPlayed(page, 2);
      await assertCanvasIs(page, square(), 'after the picture was opened');
      await typeKeys(page, ['9', ' ', ...'60', 'Enter', 'ArrowUp']);
      await assertCanvasIs(page, `${square()} "9" space "60" enter up`, 'typing on after it');
      // A picture saved now carries the opened keys and those typed after them.
      const saved = keysOfPicture(await savePicture(page, 'button'));
      assert.equal(differingPixels(replayRgb(saved), await canvasRgb(page)), 0);
    });
  });

  test('a picture dropped on the page after the end starts the lesson again', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ']);
      for (const key of ['-', '1', 'Enter']) await page.press(key);
      await page.waitFor(() => document.body.dataset.state === 'ended');
      const script = 'space "72" enter up*40 enter "72" enter up*40 enter';
      const bytes = [...readFileSync(replayPicture(script))];
      await page.evaluate((data) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(data)], 'picture.png', { type: 'image/png' }));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, bytes);
      await waitUntilPlayed(page, 2);
      await assertCanvasIs(page, script, 'after the dropped picture');
      await typeKeys(page, ['ArrowUp']);
      await assertCanvasIs(page, `${script} up`, 'live after the dropped picture');
    });
  });

  test('a picture without keys is refused and the lesson goes on', async () => {
    await withPage({}, async (page) => {
      await typeKeys(page, [' ', '3', '0']);
      // A valid one-pixel PNG that carries no keys.
      const chunk = (type, data) => {
        const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
        const length = Buffer.alloc(4);
        length.writeUInt32BE(data.length);
        const crc = Buffer.alloc(4);
        crc.writeUInt32BE(crc32(body));
        return Buffer.concat([length, body, crc]);
      };
      const header = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
      const png = Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(Buffer.from([0, 0, 0, 0]))),
        chunk('IEND', Buffer.alloc(0)),
      ]);
      const path = join(scratchFolder('gaikaku-nokeys-'), 'plain.png');
      writeFileSync(path, png);
      await page.setFiles('#chooser', path);
      await page.waitFor(() => /** @type {HTMLDialogElement} */ (document.getElementById('ask')).open);
      await page.click('#ask-open');
      await page.waitFor(() => GaikakuPage.stats.refusedPictures === 1);
      assert.match(await textOf(page, 'status'), /開けません/);
      // The reason in the words of the class table, not the replay's English.
      assert.match(
        await textOf(page, 'status'),
        /キーの記録が入っていない画像です（この授業のプログラムで保存した画像ではありません）。/,
      );
      await waitUntilWaiting(page);
      await typeKeys(page, ['Enter', 'ArrowUp']);
      await assertCanvasIs(page, 'space "30" enter up', 'the lesson after the refused picture');
      assert.equal((await stats(page)).runs, 1, 'no new lesson was started');
    });
  });
});

// The CRC-32 of PNG chunks.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

describe('a damaged page', () => {
  // The page as a teacher might receive it after a broken download or a bad
  // copy: each must end in the short message, never in a black screen that
  // waits for ever.
  const html = readFileSync(process.env.GAIKAKU_PAGE, 'latin1');
  const programStart = html.indexOf('<script id="program"');
  const programEnd = html.indexOf('</script>', programStart);
  const middle = Math.floor((programStart + programEnd) / 2);
  const programText = html.indexOf('>', programStart) + 1;
  // A whole number of base64 groups, so that the stream itself is cut.
  const halfProgram = programText + Math.floor((programEnd - programText) / 8) * 4;
  // Halfway through the page's scripts, which stand between the program and its loader.
  const scriptMiddle = Math.floor((html.indexOf('<script>', programEnd) + html.indexOf('<script id="loader"')) / 2);
  const loaderMiddle = html.indexOf('function createWasm()');
  const changedAt = (text, at) => text.slice(0, at) + (text[at] === 'A' ? 'B' : 'A') + text.slice(at + 1);
  const damaged = [
    ['cut in the middle of its program', html.slice(0, middle)],
    ['cut just before the end of its program', html.slice(0, programEnd - 8)],
    ['whose program stream is cut short, its scripts whole', html.slice(0, halfProgram) + html.slice(programEnd)],
    ['one character of its program changed', changedAt(html, middle)],
    ['a character that is no base64 in its program', `${html.slice(0, middle)}*${html.slice(middle + 1)}`],
    ['cut in its script', html.slice(0, scriptMiddle)],
    ['cut in the loader of its program', html.slice(0, loaderMiddle)],
    ['cut at its very end', html.slice(0, html.lastIndexOf('<div id="end"'))],
  ];
  for (const [what, text] of damaged) {
    test(`a page ${what}: it says that it is damaged`, async () => {
      const dir = scratchFolder('gaikaku-damaged-');
      const path = join(dir, 'gaikaku.html');
      writeFileSync(path, text, 'latin1');
      const page = await newPage();
      try {
        await page.goto(pathToFileURL(path).href);
        await page.waitFor(() => document.body.dataset.state === 'damaged');
        assert.equal(
          await page.evaluate(() => document.getElementById('damaged').textContent),
          'このファイルはこわれています。もう一度ダウンロードしてください。',
        );
        assert.equal(
          await page.evaluate(() => document.getElementById('screen').getClientRects().length > 0),
          false,
          'no black screen',
        );
      } finally {
        await page.close();
      }
    });
  }
});
