/// <reference path="./page_globals.d.ts" />
// The page on the screens of a classroom: held touch keys, the keys beside
// or below the picture, the input method's field on the prompt, and the
// picture itself at real device pixel ratios and window sizes, every
// picture pixel where it belongs, in one browser engine (GAIKAKU_ENGINE;
// engines/). Every step waits for a state of the page.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import {
  attributeOf,
  canvasRgb,
  decodePng,
  differingPixels,
  engineCapabilities,
  engineName,
  isVisible,
  kHeight,
  kWidth,
  keysOfPicture,
  keysOfScript,
  launchEngine,
  pageUrl,
  replayRgb,
  typeKeys,
  usePage,
  waitUntilWaiting,
} from './support.mjs';

/** @typedef {import('./engines/index.mjs').EnginePage} EnginePage */

/**
 * A hand that holds a key of the page's keyboard down, at the key's box in
 * viewport coordinates, and ends the hold: by lifting, by leaving the key or
 * by the browser cancelling it; release lets go what a cancel left held.
 * @typedef {{ x: number, y: number, width: number, height: number }} Box
 * @typedef {object} Hand
 * @property {(page: EnginePage, box: Box) => Promise<unknown>} press
 * @property {(page: EnginePage) => Promise<unknown>} lift
 * @property {(page: EnginePage, box: Box) => Promise<unknown>} leave
 * @property {(page: EnginePage, box: Box, key: string) => Promise<unknown>} cancel
 * @property {(page: EnginePage) => Promise<unknown>} [release]
 */

const can = await engineCapabilities();

const stats = (page) => page.evaluate(() => ({ ...GaikakuPage.stats }));
const nextFrame = (page) =>
  page.evaluate(
    () =>
      new Promise((r) => {
        requestAnimationFrame(() => requestAnimationFrame(r));
      }),
  );

// Saves the picture and returns the key script it carries.
async function savedKeys(page) {
  const keys = keysOfPicture((await page.download(() => page.click('#save'))).bytes);
  assert.ok(keys !== null, 'the saved picture carries its keys');
  return keys;
}

// The on-screen keys shown: by a touch screen, or where the driver has
// none, by ⌨, as with a mouse.
async function showKeys(page) {
  if (!can.touch) await page.click('#show-keys');
}

// The classroom's window sizes: laptops, a projector, tablets both ways, a
// phone.
const kClassroomSizes = [
  [1366, 768],
  [1280, 800],
  [1180, 820],
  [820, 1180],
  [1920, 1080],
  [1536, 730],
  [1280, 680],
  [1097, 617],
  [1138, 600],
  [390, 844],
];

// The sizes a window of the engine can have, the others named in the
// test's report: MiniBrowser's window has a smallest width of its own.
function shownSizes(sizes, t) {
  const narrowest = can.narrowestViewport ?? 0;
  for (const [w, h] of sizes.filter(([width]) => width < narrowest)) {
    t.diagnostic(`${w} x ${h} left out: ${engineName()}'s window is at least ${narrowest} CSS pixels wide`);
  }
  return sizes.filter(([width]) => width >= narrowest);
}

// The box of the element a selector names, in CSS pixels of the viewport.
const boxOf = (page, selector) =>
  page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector);

describe('the page in one browser', () => {
  const { withPage } = usePage();

  describe('holding a touch key', () => {
    // How a key is held and how the hold ends: each ending must stop the
    // repeats at once. The mouse leaves a key as the pointer moves off it;
    // a finger keeps its key (the browser captures the touch), so that
    // leaving is seen as it moves.
    const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
    const above = (box) => ({ x: box.x + box.width / 2, y: box.y - 3 * box.height });
    // The browser cancelling the mouse's hold, with the pointer that holds it.
    const cancelPointer = (page, key) =>
      page.evaluate((k) => {
        document.querySelector(`#keys button[data-key="${k}"]`).dispatchEvent(
          new PointerEvent('pointercancel', {
            pointerId: window.heldPointer,
            isPrimary: true,
            bubbles: true,
            cancelable: true,
            composed: true,
          }),
        );
      }, key);
    /** @type {Hand} */
    const mouse = {
      press: async (page, box) => {
        await page.evaluate(() =>
          document.addEventListener(
            'pointerdown',
            (e) => {
              window.heldPointer = e.pointerId;
            },
            { capture: true, once: true },
          ),
        );
        await page.mouse.move(centre(box).x, centre(box).y);
        await page.mouse.down();
      },
      lift: (page) => page.mouse.up(),
      leave: async (page, box) => {
        await page.mouse.move(above(box).x, above(box).y);
        await page.mouse.up();
      },
      cancel: (page, box, key) => cancelPointer(page, key),
      // The button let go once the hold has ended, for the clicks after.
      release: (page) => page.mouse.up(),
    };
    /** @type {Hand} */
    const finger = {
      press: (page, box) => page.touch.start(centre(box).x, centre(box).y),
      lift: (page) => page.touch.end(),
      leave: async (page, box) => {
        await page.touch.move(above(box).x, above(box).y);
        await page.touch.end();
      },
      cancel: (page) => page.touch.cancel(),
    };
    const endings = [
      ['lifting', 'lift'],
      ['leaving the key', 'leave'],
      ['the browser cancelling it', 'cancel'],
    ];
    // ↑ draws, ⌫ takes back digits at the angle prompt.
    const keys = [
      ['up', [' ', '9', '0', 'Enter']],
      ['bs', [' ', ...'1234567890123']],
    ];
    // Why a hand cannot end a hold this way in this engine, or false.
    const cannot = (hand, end) => {
      if (hand !== finger) return false;
      if (!can.touch) return `${engineName()}'s driver has no touch input`;
      if (end === 'cancel' && !can.touchCancel) return `${engineName()}'s driver cannot cancel a touch`;
      return false;
    };

    for (const [key, lead] of keys) {
      /** @type {[string, Hand][]} */
      const hands = [
        ['the mouse', mouse],
        ['a finger', finger],
      ];
      for (const [by, hand] of hands) {
        for (const [ending, end] of endings) {
          test(
            `${key} held by ${by} repeats until ${ending}; the picture's keys draw the same figure`,
            { skip: cannot(hand, end) },
            async () => {
              await withPage({ touch: true }, async (page) => {
                await showKeys(page);
                await typeKeys(page, lead);
                const box = await boxOf(page, `#keys button[data-key="${key}"]`);
                const before = (await stats(page)).taken;
                await hand.press(page, box);
                await page.waitFor((n) => GaikakuPage.stats.taken >= n && GaikakuPage.stats.holding, before + 6);
                await hand[end](page, box, key);
                await page.waitFor(() => !GaikakuPage.stats.holding);
                if (end === 'cancel') await hand.release?.(page);
                await waitUntilWaiting(page);
                const taken = (await stats(page)).taken;
                for (let trip = 0; trip < 5; trip++) {
                  await nextFrame(page);
                  await waitUntilWaiting(page);
                }
                assert.equal((await stats(page)).taken, taken, 'presses after the hold ended');
                assert.equal(
                  differingPixels(replayRgb(await savedKeys(page)), await canvasRgb(page)),
                  0,
                  'the saved keys draw another figure',
                );
              });
            },
          );
        }
      }
    }

    test('a hold ends with the program, which hides the key under the finger', async () => {
      await withPage({ touch: true }, async (page) => {
        await showKeys(page);
        await typeKeys(page, [' ', '9', '0', 'Enter']);
        const before = (await stats(page)).taken;
        await mouse.press(page, await boxOf(page, '#keys button[data-key="up"]'));
        await page.waitFor((n) => GaikakuPage.stats.taken >= n, before + 6);
        for (const key of ['Enter', '-', '1', 'Enter']) await page.press(key);
        await page.waitFor(() => document.body.dataset.state === 'ended');
        await page.waitFor(() => !GaikakuPage.stats.holding);
        await page.mouse.up();
        assert.equal(
          differingPixels(replayRgb(await savedKeys(page)), await canvasRgb(page)),
          0,
          'the saved keys draw another figure',
        );
      });
    });

    test(
      'a key held on the keyboard still repeats',
      {
        skip: !can.keyRepeat && `${engineName()}'s driver sends no second keydown for a key held down`,
      },
      async () => {
        await withPage({}, async (page) => {
          await typeKeys(page, [' ', '9', '0', 'Enter']);
          const before = (await stats(page)).taken;
          // A second keydown of a key held down is the keyboard's repeat.
          for (let i = 0; i < 4; i++) await page.keyDown('ArrowUp');
          await page.keyUp('ArrowUp');
          await waitUntilWaiting(page);
          assert.equal((await stats(page)).taken, before + 4);
          assert.equal(differingPixels(replayRgb('space "90" enter up*4'), await canvasRgb(page)), 0);
        });
      },
    );
  });

  describe('the keys and the tools', () => {
    // The boxes of the screen, of every key and of every tool.
    const boxes = (page) =>
      page.evaluate(() => {
        const box = (e) => {
          const r = e.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, shown: r.width > 0 && r.height > 0 };
        };
        return {
          screen: box(document.getElementById('screen')),
          keys: [...document.querySelectorAll('#keys button')].map(box),
          tools: [...document.querySelectorAll('#tools button')].map(box),
          window: { width: innerWidth, height: innerHeight },
        };
      });
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const inside = (a, w) => a.left >= 0 && a.top >= 0 && a.right <= w.width + 0.5 && a.bottom <= w.height + 0.5;

    // Keys shown for touch, on one line beside or below the screen, never
    // over it; the tools always in the window, never over the screen.
    async function checkPanel(page, touch, what) {
      const { screen, keys, tools, window } = await boxes(page);
      assert.equal(
        keys.every((k) => k.shown),
        touch,
        `${what}: keys shown`,
      );
      for (const tool of tools) {
        assert.ok(tool.shown && inside(tool, window), `${what}: a tool outside the window`);
        assert.ok(!overlaps(tool, screen), `${what}: a tool over the screen`);
      }
      if (!touch) return;
      const middle = (k, a, b) => (k[a] + k[b]) / 2;
      // One line: the middles of all keys agree across it (within a pixel).
      const spread = (a, b) => {
        const middles = keys.map((k) => middle(k, a, b));
        return Math.max(...middles) - Math.min(...middles);
      };
      const across = Math.min(spread('top', 'bottom'), spread('left', 'right'));
      assert.ok(across <= 1, `${what}: the keys' middles spread over ${across} pixels across their line`);
      for (const key of keys) {
        assert.ok(inside(key, window), `${what}: a key outside the window`);
        assert.ok(!overlaps(key, screen), `${what}: a key over the screen`);
      }
    }

    const sizes = kClassroomSizes;
    const figures = [];
    for (const touch of [true, false]) {
      const what = touch ? 'a touch screen: the keys on one line' : 'keyboard and mouse: the keys hidden';
      test(what, { skip: touch && !can.touch && `${engineName()}'s driver has no touch screen` }, async (t) => {
        await withPage({ touch }, async (page) => {
          for (const [width, height] of shownSizes(sizes, t)) {
            await page.setViewport({ width, height });
            await page.waitFor(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
            await nextFrame(page);
            await checkPanel(page, touch, `${width} x ${height}`);
            const { scale } = await stats(page);
            const { screen } = await boxes(page);
            const share = ((screen.right - screen.left) * (screen.bottom - screen.top)) / (width * height);
            figures.push(
              `${width}x${height} ${touch ? 'touch' : 'desktop'}: ${
                scale ? `${Number(scale.toFixed(3))} x` : 'shrunk'
              }, ${(share * 100).toFixed(1)} %`,
            );
          }
        });
      });
    }

    after(() => {
      // The scale and the share of the window the picture covers, for the record.
      for (const line of figures) console.log(`# ${line}`);
    });

    test('⌨ shows and hides the keys; a first touch shows them', async () => {
      await withPage({}, async (page) => {
        await checkPanel(page, false, 'at first');
        await page.click('#show-keys');
        await checkPanel(page, true, 'after ⌨');
        assert.equal(await attributeOf(page, '#show-keys', 'aria-pressed'), 'true');
        await page.click('#show-keys');
        await checkPanel(page, false, 'after ⌨ again');
        await page.evaluate(() =>
          document.getElementById('screen').dispatchEvent(
            new PointerEvent('pointerdown', {
              pointerType: 'touch',
              pointerId: 2,
              isPrimary: true,
              bubbles: true,
              cancelable: true,
              composed: true,
            }),
          ),
        );
        await checkPanel(page, true, 'after a touch');
        // Neither reached the lesson.
        await waitUntilWaiting(page);
        assert.equal(differingPixels(replayRgb(''), await canvasRgb(page)), 0);
      });
    });

    test('in full screen the picture takes the largest scale that fits', async () => {
      await withPage({ width: 1280, height: 800 }, async (page) => {
        await page.click('#fullscreen');
        await page.waitFor(() => document.fullscreenElement !== null);
        await nextFrame(page);
        const { scale, fit } = await stats(page);
        const room = await page.evaluate(() => Math.min(innerWidth / 640, innerHeight / 400));
        // The full screen is the browser's screen: 1280 x 800 in headless
        // Chromium, a whole scale of 2; 1366 x 768 in headless Firefox, where
        // the whole scale of 1 is more than a tenth short of the room and the
        // picture fills the height on device pixels instead.
        if (Math.floor(room) >= 0.9 * room) {
          assert.equal(fit, 'whole', `full screen, room for ${room} x`);
          assert.equal(scale, Math.floor(room));
        } else {
          assert.equal(fit, 'mapped', `full screen, room for ${room} x`);
          assert.ok(room - scale < 1 / 400, `a scale of ${scale} in room for ${room}`);
        }
        // The end of the program brings its message and はじめから back.
        await typeKeys(page, [' ', '-', '1']);
        await page.press('Enter');
        await page.waitFor(() => document.body.dataset.state === 'ended');
        await nextFrame(page);
        assert.ok(await isVisible(page, '#restart'), 'はじめから is hidden');
        await checkPanel(page, false, 'ended in full screen');
      });
    });
  });

  describe('the input method at the angle prompt', () => {
    // The columns of the prompt's row that show something, in cells, read
    // from the canvas (a whole scale keeps it at 640 x 400).
    async function usedCells(page) {
      const rgb = await canvasRgb(page);
      const used = [];
      for (let cell = 0; cell < 80; cell++) {
        let lit = false;
        for (let y = 16; y < 32 && !lit; y++) {
          for (let x = cell * 8; x < cell * 8 + 8 && !lit; x++) lit = rgb[(y * kWidth + x) * 3 + 1] > 0;
        }
        used.push(lit);
      }
      return used;
    }

    test(
      "what is composed shows after the prompt's echo, in the size of its cells",
      {
        skip: !can.compose && `${engineName()}'s driver cannot compose with an input method (Chromium's DevTools can)`,
      },
      async () => {
        await withPage({}, async (page) => {
          await typeKeys(page, [' ', '4']);
          for (const echo of ['4', '4１２']) {
            if (echo !== '4') {
              await page.typeText('１２');
              await waitUntilWaiting(page);
            }
            await page.compose('５');
            const place = await page.evaluate(() => {
              const field = document.getElementById('ime').getBoundingClientRect();
              const screen = document.getElementById('screen').getBoundingClientRect();
              const unit = screen.width / 640;
              return {
                column: (field.left - screen.left) / (8 * unit),
                end: (field.right - screen.left) / (8 * unit),
                row: (field.top - screen.top) / (16 * unit),
                cell: 16 * unit,
                font: parseFloat(getComputedStyle(document.getElementById('ime')).fontSize),
                opacity: getComputedStyle(document.getElementById('ime')).opacity,
              };
            });
            const used = await usedCells(page);
            const last = used.lastIndexOf(true);
            assert.equal(place.row, 1, `${echo}: the field's row`);
            // Over the cell after the echo, within the screen.
            assert.ok(
              place.column <= last + 1.01 && place.end >= last + 2 - 0.01 && place.end <= 80.01,
              `${echo}: field over cells ${place.column} to ${place.end}, the echo ends at ${last}`,
            );
            assert.equal(place.font, Math.max(16, place.cell), `${echo}: the field's letters`);
            assert.equal(place.opacity, '1', `${echo}: the composition shows`);
            await page.compose('');
          }
        });
      },
    );
  });
});

// ---- the picture at real device pixel ratios ----
// The browser started on a screen with a device scale factor of its own;
// its window is resized, never emulated.

// The window in device pixels, and where the screen is in them.
async function shoot(page, ratio) {
  const png = await page.screenshot();
  const shot = decodePng(png);
  const place = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const c = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    return {
      left: r.left,
      top: r.top,
      width: r.width,
      height: r.height,
      backing: [c.width, c.height],
      fit: GaikakuPage.stats.fit,
      scale: GaikakuPage.stats.scale,
    };
  });
  const box = {
    left: Math.round(place.left * ratio),
    top: Math.round(place.top * ratio),
    width: Math.round(place.width * ratio),
    height: Math.round(place.height * ratio),
  };
  return { shot, box, ...place };
}

const pixelAt = (shot, x, y) => shot.rgb.readUIntBE((y * shot.width + x) * 3, 3);

// The picture pixel each of count device pixels shows, the one under its
// centre: the page's rule, written again here.
const nearestPixels = (count, size) =>
  Array.from({ length: count }, (_, i) => Math.floor(((2 * i + 1) * size) / (2 * count)));

// Every device pixel of the screen in the screenshot against the replay's
// picture pixel under its centre (at a whole scale, of its square).
function checkFigure({ shot, box, fit }, replay, what) {
  const expected = (c, r) => replay.readUIntBE((r * kWidth + c) * 3, 3);
  const columns = nearestPixels(box.width, kWidth);
  const rows = nearestPixels(box.height, kHeight);
  // A window of a fractional size in device pixels is shot a part of a
  // pixel short, where the screen may reach: its last device pixel.
  const width = Math.min(box.width, shot.width - box.left);
  const height = Math.min(box.height, shot.height - box.top);
  assert.ok(
    box.width - width <= 1 && box.height - height <= 1 && box.left >= 0 && box.top >= 0,
    `${what}: the screen at ${box.left}, ${box.top}, ${box.width} x ${box.height} in a shot of ${shot.width} x ${shot.height}`,
  );
  let wrong = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (pixelAt(shot, box.left + x, box.top + y) !== expected(columns[x], rows[y])) wrong++;
    }
  }
  assert.equal(wrong, 0, `${what}: device pixels unlike the picture pixel under their centre (${fit})`);
}

// A checkerboard, every picture pixel unlike its four neighbours: along
// every device row and column of the screen there are 640 and 400 runs,
// none shorter than the scale allows, none more than one pixel longer.
function checkRuns({ shot, box }, what) {
  const lengths = (count, at) => {
    const runs = [];
    let length = 1;
    for (let i = 1; i < count; i++) {
      if (at(i) === at(i - 1)) length++;
      else {
        runs.push(length);
        length = 1;
      }
    }
    runs.push(length);
    return runs;
  };
  const check = (runs, size, span, line) => {
    const shortest = Math.floor(span / size);
    assert.equal(runs.length, size, `${what}: ${line} shows ${runs.length} picture pixels, not ${size}`);
    assert.ok(
      runs.every((n) => n === shortest || n === shortest + 1),
      `${what}: ${line} has runs of ${Math.min(...runs)} to ${Math.max(...runs)} device pixels at ${span / size}`,
    );
  };
  for (let y = 0; y < box.height; y++) {
    check(
      lengths(box.width, (x) => pixelAt(shot, box.left + x, box.top + y)),
      kWidth,
      box.width,
      `row ${y}`,
    );
  }
  for (let x = 0; x < box.width; x++) {
    check(
      lengths(box.height, (y) => pixelAt(shot, box.left + x, box.top + y)),
      kHeight,
      box.height,
      `column ${x}`,
    );
  }
}

describe('the picture at real device pixel ratios', () => {
  const script = 'space "72" enter up*37 enter "72" enter up*37 enter "135" enter down*9 enter';
  const allSizes = kClassroomSizes;
  // Chromium takes every size; the others, slower to resize and to shoot,
  // half of them: landscape and portrait, the largest and the smallest.
  const kFewerSizes = ['1366x768', '1280x800', '820x1180', '1920x1080', '1097x617', '390x844'];
  const sizes = engineName() === 'chromium' ? allSizes : allSizes.filter(([w, h]) => kFewerSizes.includes(`${w}x${h}`));
  const ratios = (process.env.GAIKAKU_RATIOS || '1,1.25,1.5,1.75,2,2.25,2.625,3').split(',').map(Number);
  // The ratios of a 1920 x 1080 projector's full screen: 100, 125 and 150 %.
  const fullScreenRatios = [1, 1.25, 1.5];
  // Why the engine cannot run on a screen of this ratio, or false.
  const cannotScale = (ratio) => {
    if (can.deviceScaleFactor === 'integer' && !Number.isInteger(ratio)) {
      return `${engineName()} scales by whole numbers only (GDK_SCALE)`;
    }
    // Firefox counts 60 of its units to the CSS pixel and a whole number
    // of them to the device pixel.
    if (engineName() === 'firefox' && !Number.isInteger(60 / ratio)) {
      return `Firefox has device pixel ratios of 60 / n only, not ${ratio}`;
    }
    return false;
  };
  for (const ratio of ratios) {
    test(
      `device pixel ratio ${ratio}: every picture pixel at every window size`,
      { skip: cannotScale(ratio) },
      async (t) => {
        const engine = await launchEngine(engineName(), { screenScale: ratio });
        try {
          const page = await engine.newPage();
          await page.goto(pageUrl());
          await waitUntilWaiting(page);
          assert.equal(await page.evaluate(() => devicePixelRatio), ratio, "the browser's device pixel ratio");
          await typeKeys(page, keysOfScript(script));
          const replay = replayRgb(script);
          const resize = async (width, height) => {
            const viewport = await page.setViewport({ width, height });
            await nextFrame(page);
            return viewport;
          };
          const windows = shownSizes(sizes, t);
          for (const [width, height] of windows) {
            const [innerWidth] = await resize(width, height);
            const view = await shoot(page, ratio);
            const what = `${width} x ${height} at ${ratio}`;
            assert.ok(
              Math.abs(view.shot.width - innerWidth * ratio) < 1,
              `${what}: the screenshot is in device pixels`,
            );
            if (view.fit === 'shrunk') continue; // smoothed: no pixel is its own
            if (view.fit === 'mapped') {
              assert.deepEqual(
                view.backing,
                [view.box.width, view.box.height],
                `${what}: a canvas pixel a device pixel`,
              );
            }
            checkFigure(view, replay, what);
          }
          // Full screen, the keys hidden: the whole screen is the picture's
          // room. Its size is the screen the engine gives its browser, named
          // in the report: a window of 1920 x 1080 in headless Chromium, the
          // screen of 1366 x 768 in headless Firefox.
          if (fullScreenRatios.includes(ratio)) {
            await resize(1920, 1080);
            await page.click('#fullscreen');
            await page.waitFor(() => document.fullscreenElement !== null);
            await nextFrame(page);
            const view = await shoot(page, ratio);
            const what = `full screen of ${view.shot.width} x ${view.shot.height} device pixels at ${ratio}`;
            t.diagnostic(`${what}: ${view.fit}, ${Number(view.scale.toFixed(3))} x`);
            if (view.fit !== 'shrunk') checkFigure(view, replay, what);
            await page.evaluate(() => document.exitFullscreen());
            await page.waitFor(() => document.fullscreenElement === null);
          }
          // The same sizes with a checkerboard in place of the figure.
          await page.evaluate(() => {
            const pixels = new Uint32Array(640 * 400);
            for (let i = 0; i < pixels.length; i++) {
              pixels[i] = ((i % 640) + Math.floor(i / 640)) % 2 ? 0xffffffff : 0xff000000;
            }
            GaikakuPage.present(new Uint8Array(pixels.buffer), 0, 0, 0, 640, 400);
          });
          for (const [width, height] of windows) {
            await resize(width, height);
            const view = await shoot(page, ratio);
            if (view.fit !== 'shrunk') checkRuns(view, `${width} x ${height} at ${ratio}`);
          }
          assert.deepEqual(await page.pageErrors(), [], 'errors on the page');
          await page.close();
        } finally {
          await engine.close();
        }
      },
    );
  }
});
