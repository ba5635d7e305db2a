// The page's side of the browser host (web_host.cpp calls GaikakuPage): the
// canvas, the keyboard, the input method's field, the on-screen keys, the
// beep, pictures and full screen. Everything the student does goes into one
// queue, in order, which the program takes whenever it services the host.
'use strict';

const GaikakuPage = (() => {
  // The steps to the first frame, for a profile of the page's start:
  // gaikaku-scripts, -set-up, -compiled, -loader, -instantiated, -started
  // and -present (the program's first frame drawn into the canvas).
  performance.mark('gaikaku-scripts');
  // The program as the page carries it, a zlib stream in base64 above the
  // scripts, decoded and inflated by the browser's own code and compiled as
  // it streams in, started before anything else so that the compiler's
  // threads work while this script sets up the page. A damaged page fails
  // in one of these steps (the stream's check sum catches a changed byte)
  // and says so.
  function compileProgram() {
    try {
      const base64 = document.getElementById('program').textContent.trim();
      let packed;
      if (Uint8Array.fromBase64) {
        packed = Uint8Array.fromBase64(base64);
      } else {
        // Without Uint8Array.fromBase64 (Chrome before 140, Firefox before
        // 133, Safari before 18.2) base64 decodes only into a string.
        const text = atob(base64);
        packed = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) packed[i] = text.charCodeAt(i);
      }
      // Written in one piece: the stream's cost is a step per chunk.
      const inflater = new DecompressionStream('deflate');
      const writer = inflater.writable.getWriter();
      writer.write(packed).catch(() => {});
      writer.close().catch(() => {});
      const wasm = new Response(inflater.readable, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.compileStreaming(wasm);
    } catch (e) {
      return Promise.reject(e);
    }
  }
  const program = compileProgram();
  program.then(() => performance.mark('gaikaku-compiled'));
  program.catch((e) => damaged(String(e)));

  // The program's own constants, written into the page from its C++ at
  // build time (page_constants.js).
  const kWidth = GaikakuConstants.screenWidth;
  const kHeight = GaikakuConstants.screenHeight;
  // How a queued input is packed into one number (see web_host.h).
  const kKindShift = GaikakuConstants.inputKindShift;
  const kKindKey = GaikakuConstants.inputKinds.key;
  const kKindText = GaikakuConstants.inputKinds.text;
  const kKindPicture = GaikakuConstants.inputKinds.picture;
  const kKindOpen = GaikakuConstants.inputKinds.open;
  // The one-byte key codes of the lesson, by their words in key scripts.
  const kKeys = GaikakuConstants.keys;
  const kControlKeys = {
    ArrowUp: kKeys.up, ArrowDown: kKeys.down, ArrowLeft: kKeys.left, ArrowRight: kKeys.right,
    Enter: kKeys.enter, Backspace: kKeys.bs, Escape: kKeys.esc, Tab: kKeys.tab,
  };
  const kKeypad = {
    Numpad0: '0', Numpad1: '1', Numpad2: '2', Numpad3: '3', Numpad4: '4', Numpad5: '5', Numpad6: '6',
    Numpad7: '7', Numpad8: '8', Numpad9: '9', NumpadDecimal: '.', NumpadAdd: '+', NumpadSubtract: '-',
    NumpadMultiply: '*', NumpadDivide: '/',
  };
  // Where the text field sits on the screen: on the angle prompt's row,
  // after what the row shows (the prompt and its echo), so that an input
  // method shows what it composes and its candidates there.
  const kFieldColumn = 36;
  const kFieldRow = 1;
  const kTextColumns = GaikakuConstants.textColumns;
  const kCellWidth = GaikakuConstants.cellWidth;
  const kCellHeight = GaikakuConstants.cellHeight;
  // The beep every host of the program sounds.
  const kBeep = GaikakuConstants.beep;

  const body = document.body;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const field = document.getElementById('ime');
  const panel = document.getElementById('panel');
  const message = document.getElementById('message');
  const status = document.getElementById('status');
  const lines = document.getElementById('lines');
  const ask = document.getElementById('ask');

  // What the tests and the measurements read; nothing here steers the page.
  const stats = {
    waits: 0, presents: 0, firstFrameMs: null, firstShownMs: null, queued: 0, taken: 0, beeps: 0, sounded: 0, pictures: 0,
    textInput: false, scale: 0, fit: '', holding: false, runs: 0, playing: false, refusedPictures: 0, busyMs: 0,
  };

  const queue = [];
  let head = 0;
  let wake = null;
  let textInput = false;
  let composing = false;
  let finished = false;
  let covered = false;

  // Resumes the program in a task of its own, so that an event handler only
  // queues and returns.
  const resumer = new MessageChannel();
  resumer.port1.onmessage = () => {
    const w = wake;
    wake = null;
    if (w) w();
  };

  // A page found damaged stays so, whatever of it still runs.
  function setState(state) {
    if (body.dataset.state !== 'damaged') body.dataset.state = state;
  }

  // Queues an input; after the end of the program only pictures count, and
  // under the class view only an opened picture.
  function push(packed) {
    clearNotice();
    if (finished && packed >> kKindShift === kKindKey) return;
    if (covered && packed >> kKindShift !== kKindOpen) return;
    queue.push(packed);
    stats.queued++;
    if (body.dataset.state === 'waiting') setState('running');
    if (wake) resumer.port2.postMessage(0);
  }

  const pushKey = (code) => push((kKindKey << kKindShift) | code);
  const pushText = (text) => {
    if (finished) return;
    for (const ch of text) push((kKindText << kKindShift) | ch.codePointAt(0));
  };
  const requestPicture = () => push(kKindPicture << kKindShift);

  // ---- sound ----
  let audio = null;
  let beepBuffer = null;
  let beepEnd = 0;

  // Browsers let a page sound only after a touch or a key: the first one
  // starts the sound and is the lesson's key all the same.
  let resuming = false;
  function unlockAudio() {
    if (audio && (audio.state === 'running' || resuming)) return;
    try {
      if (!audio) {
        const AudioContextClass = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextClass) return;
        audio = new AudioContextClass();
        // Safari stops the sound when the iPad is locked or a call comes
        // ("interrupted") and resumes it only from a gesture: the next touch
        // or key after it resumes it again.
        audio.addEventListener('statechange', () => {
          if (audio.state !== 'running') resuming = false;
        });
      }
      if (audio.state === 'suspended' || audio.state === 'interrupted') {
        resuming = true;
        const done = () => {
          resuming = false;
        };
        audio.resume().then(done, done);
      }
    } catch (e) {
      audio = null;  // no sound; the lesson goes on without it
    }
  }

  function makeBeep(rate) {
    const count = Math.trunc(rate * kBeep.seconds);
    const edge = rate * kBeep.edgeSeconds;
    const buffer = audio.createBuffer(1, count, rate);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) {
      const fromEdge = Math.min(i, count - 1 - i);
      const envelope = fromEdge >= edge ? 1 : 0.5 - 0.5 * Math.cos(Math.PI * fromEdge / edge);
      samples[i] = kBeep.amplitude * envelope * Math.sin(2 * Math.PI * kBeep.hz * i / rate);
    }
    return buffer;
  }

  function beep() {
    stats.beeps++;
    if (!audio || audio.state !== 'running') return;
    if (!beepBuffer) beepBuffer = makeBeep(audio.sampleRate);
    // Beeps asked for faster than they sound join into one run of tones
    // rather than a queue that goes on long after, as in the window.
    const now = audio.currentTime;
    if (beepEnd - now > beepBuffer.duration / 2) return;
    const source = audio.createBufferSource();
    source.buffer = beepBuffer;
    source.connect(audio.destination);
    const start = Math.max(now, beepEnd);
    source.start(start);
    beepEnd = start + beepBuffer.duration;
    stats.sounded++;
  }

  // ---- the screen ----
  // The last frame of the program, kept so that the screen can be drawn
  // again at another size; as 32-bit pixels, the canvas's byte order.
  const frame = new Uint32Array(kWidth * kHeight);
  // Where the screen is drawn at a scale that is no whole number: the
  // canvas holds one pixel for every device pixel, and each device column
  // and row shows the column and row of the screen under its centre.
  let mapped = null;

  function present(heap, address, x, y, w, h) {
    const source = new Uint32Array(heap.buffer, address, kWidth * kHeight);
    if (w === kWidth) {
      // Whole rows, as the first frame and a cleared screen are: one copy.
      frame.set(source.subarray(y * kWidth, (y + h) * kWidth), y * kWidth);
    } else {
      for (let row = y; row < y + h; row++) {
        frame.set(source.subarray(row * kWidth + x, row * kWidth + x + w), row * kWidth + x);
      }
    }
    draw(x, y, w, h);
    stats.presents++;
    if (stats.presents === 1) performance.mark('gaikaku-present');
    // The first frame counts from the first animation frame that shows it.
    if (stats.presents === 1) requestAnimationFrame(() => {
      stats.firstFrameMs = performance.now();
      stats.firstShownMs = stats.firstFrameMs;
    });
  }

  // For each of count device pixels, the screen pixel under its centre;
  // with count at least size, every screen pixel has one.
  function nearest(count, size) {
    const map = new Int32Array(count + 1);
    for (let i = 0; i < count; i++) map[i] = Math.floor(((2 * i + 1) * size) / (2 * count));
    map[count] = size;  // past the end: the search below stops there
    return map;
  }

  // The first device pixel that shows screen pixel p or one after it.
  function firstShowing(map, p) {
    let low = 0;
    let high = map.length - 1;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (map[mid] < p) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  // Draws a rectangle of the kept frame onto the canvas.
  function draw(x, y, w, h) {
    if (!mapped) {
      const bytes = new Uint8ClampedArray(frame.buffer);
      context.putImageData(new ImageData(bytes, kWidth, kHeight), 0, 0, x, y, w, h);
      return;
    }
    const { columns, rows, pixels, image } = mapped;
    const width = image.width;
    const x0 = firstShowing(columns, x);
    const x1 = firstShowing(columns, x + w);
    const y0 = firstShowing(rows, y);
    const y1 = firstShowing(rows, y + h);
    for (let row = y0; row < y1; row++) {
      const from = rows[row] * kWidth;
      const to = row * width;
      if (row > y0 && rows[row] === rows[row - 1]) {
        pixels.copyWithin(to + x0, to - width + x0, to - width + x1);
        continue;
      }
      for (let column = x0; column < x1; column++) pixels[to + column] = frame[from + columns[column]];
    }
    context.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }

  // How the screen is scaled into a room of width x height device pixels:
  // the largest whole number of device pixels for every screen pixel, or,
  // where that leaves more than a third of the room empty in the direction
  // that limits it, the largest size that fits, one device pixel a canvas
  // pixel; below one, the screen shrinks smoothly so that its one-pixel
  // lines stay visible.
  const kEmptyShare = 1 / 3;
  function fitting(width, height) {
    const fit = Math.min(width / kWidth, height / kHeight);
    const whole = Math.floor(fit);
    if (whole >= 1 && whole >= fit * (1 - kEmptyShare)) {
      return { kind: 'whole', scale: whole, width: kWidth * whole, height: kHeight * whole };
    }
    if (whole >= 1) {
      // Limited by the width or the height: that side fills the room.
      const w = width * kHeight <= height * kWidth ? width : Math.floor((height * kWidth) / kHeight);
      const h = width * kHeight <= height * kWidth ? Math.floor((width * kHeight) / kWidth) : height;
      return { kind: 'mapped', scale: Math.min(w / kWidth, h / kHeight), width: w, height: h };
    }
    return { kind: 'shrunk', scale: fit, width: kWidth * fit, height: kHeight * fit };
  }

  // The on-screen keys are for touch: shown on a device whose pointer is a
  // finger, or from its first touch; elsewhere ⌨ shows and hides them.
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  let keysShown = Boolean(coarse && coarse.matches);
  let touched = false;
  function showKeys(on) {
    keysShown = on;
    layout();
  }

  function fullScreen() {
    return Boolean(document.fullscreenElement || document.webkitFullscreenElement);
  }

  // The page's size in CSS pixels: innerWidth and innerHeight round it to
  // whole ones, which at some device pixel ratios is more than there is.
  function viewportSize() {
    const box = document.documentElement.getBoundingClientRect();
    return { width: box.width, height: box.height };
  }

  // Sets the panel where it goes and returns the room it leaves, in CSS
  // pixels, with the screen's fit in that room.
  function placePanel(where, ratio) {
    body.classList.toggle('beside', where === 'beside');
    body.classList.toggle('below', where === 'below');
    body.classList.toggle('bare', where === 'bare');
    body.classList.toggle('keys-shown', keysShown);
    document.getElementById('show-keys').setAttribute('aria-pressed', String(keysShown));
    const { width, height } = viewportSize();
    if (where === 'bare') return { width, height, fit: fitting(Math.floor(width * ratio), Math.floor(height * ratio)) };
    // The keys on one line: as large as a finger wants, smaller where the
    // line would not fit (sixteen keys, エンター nearly two, two gaps of half a key).
    const kKeyUnits = 19;
    const kLargestKey = 52;
    const kSmallestKey = 18;
    const kFingerKey = 44;
    const statusSize = status.hidden ? 0 : where === 'beside' ? status.offsetHeight : 0;
    const line = (where === 'beside' ? height - statusSize : width) - 8 - 4 * 15;
    const key = Math.max(kSmallestKey, Math.min(kLargestKey, Math.floor(line / kKeyUnits)));
    panel.style.setProperty('--key', `${key}px`);
    panel.style.setProperty('--across', `${Math.max(kFingerKey, key)}px`);
    const roomWidth = where === 'beside' ? width - panel.offsetWidth : width;
    const roomHeight = where === 'below' ? height - panel.offsetHeight : height;
    const w = Math.max(0, roomWidth);
    const h = Math.max(0, roomHeight);
    return { width: w, height: h, fit: fitting(Math.floor(w * ratio), Math.floor(h * ratio)) };
  }

  // Places the panel and the screen: of the panel beside the screen and
  // below it, the one that leaves the larger screen (in a tie, beside on a
  // landscape window, below on a portrait one). In full screen without the
  // keys, the tools give way where they would cost the screen its size
  // (Esc and F11 leave full screen); a message, and はじめから with it,
  // never does.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    watchRatio(ratio);
    const { width, height } = viewportSize();
    const landscape = width > height;
    const order = landscape ? ['beside', 'below'] : ['below', 'beside'];
    let best = null;
    for (const where of order) {
      const room = placePanel(where, ratio);
      if (!best || room.fit.scale > best.room.fit.scale) best = { where, room };
    }
    if (fullScreen() && !keysShown && status.hidden) {
      const bare = placePanel('bare', ratio);
      if (bare.fit.scale > best.room.fit.scale) best = { where: 'bare', room: bare };
    }
    const { where, room } = best;
    placePanel(where, ratio);
    place(room, ratio);
  }

  // Browser zoom and a move to another monitor change the device pixel
  // ratio; only zoom also fires resize.
  let ratioWatch = null;
  let watchedRatio = 0;
  function watchRatio(ratio) {
    if (!window.matchMedia || ratio === watchedRatio) return;
    if (ratioWatch) ratioWatch.removeEventListener('change', layout);
    watchedRatio = ratio;
    ratioWatch = window.matchMedia(`(resolution: ${ratio}dppx)`);
    ratioWatch.addEventListener('change', layout);
  }

  // Sizes the canvas for a fit and places it in the middle of the room.
  function place(room, ratio) {
    const { fit } = room;
    // A shrunk screen is sized in CSS pixels, as the browser smooths it.
    const shrink = Math.max(0.05, Math.min(room.width / kWidth, room.height / kHeight));
    const cssWidth = fit.kind === 'shrunk' ? kWidth * shrink : fit.width / ratio;
    const cssHeight = fit.kind === 'shrunk' ? kHeight * shrink : fit.height / ratio;
    canvas.classList.toggle('shrunk', fit.kind === 'shrunk');
    if (fit.kind === 'mapped') {
      if (!mapped || mapped.image.width !== fit.width || mapped.image.height !== fit.height) {
        canvas.width = fit.width;
        canvas.height = fit.height;
        const image = new ImageData(fit.width, fit.height);
        mapped = { columns: nearest(fit.width, kWidth), rows: nearest(fit.height, kHeight), image,
          pixels: new Uint32Array(image.data.buffer) };
        draw(0, 0, kWidth, kHeight);
      }
    } else if (mapped || canvas.width !== kWidth) {
      mapped = null;
      canvas.width = kWidth;
      canvas.height = kHeight;
      draw(0, 0, kWidth, kHeight);
    }
    // On whole device pixels, so that every screen pixel covers the same.
    const left = Math.round(((room.width - cssWidth) / 2) * ratio) / ratio;
    const top = Math.round(((room.height - cssHeight) / 2) * ratio) / ratio;
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${top}px`;
    stats.scale = fit.kind === 'shrunk' ? 0 : fit.scale;
    stats.fit = fit.kind;
    canvas.dataset.scale = String(stats.scale);
    screenBox = { left, top, unit: cssWidth / kWidth };
    placeField();
  }

  // ---- typing ----
  // The screen's place in CSS pixels, and the CSS pixels of a screen pixel.
  let screenBox = { left: 0, top: 0, unit: 1 };
  let fieldColumn = kFieldColumn;

  // The cells a row of the text layer takes: code page 932's one-byte
  // characters (ASCII, half-width katakana) one, the others two.
  function cellsOf(text) {
    let cells = 0;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      cells += code < 0x80 || (code >= 0xff61 && code <= 0xff9f) ? 1 : 2;
    }
    return cells;
  }

  // The prompt's row as the program shows it: the field goes after its text.
  function notePromptRow(row) {
    const end = cellsOf(row.replace(/\s+$/, ''));
    fieldColumn = end > 0 ? Math.min(kTextColumns - 1, end) : kFieldColumn;
    placeField();
  }

  // The field takes the rest of the prompt's row; where that is too short
  // for what is composed, it ends at the screen's right edge instead.
  const kFieldCells = 10;
  function placeField() {
    const { left, top, unit } = screenBox;
    const cell = kCellHeight * unit;
    const column = Math.min(fieldColumn, kTextColumns - kFieldCells);
    field.style.left = `${left + column * kCellWidth * unit}px`;
    field.style.top = `${top + kFieldRow * cell}px`;
    field.style.width = `${(kTextColumns - column) * kCellWidth * unit}px`;
    field.style.height = `${Math.max(16, cell)}px`;
    field.style.fontSize = `${Math.max(16, cell)}px`;
  }

  function focusField() {
    if (covered) return;
    if (document.activeElement !== field) field.focus({ preventScroll: true });
  }

  function setTextInput(on) {
    textInput = on;
    stats.textInput = on;
    composing = false;
    field.classList.remove('composing');
    field.value = '';
    if (on) {
      focusField();
    } else {
      // Outside the angle prompt no text field has the focus, so that an
      // input method left on cannot take the arrow keys or the digits.
      field.blur();
      canvas.focus({ preventScroll: true });
    }
  }

  // What the input method (or plain typing) committed into the field.
  function takeField() {
    const text = field.value;
    field.value = '';
    if (textInput && text) pushText(text);
  }

  function onKeyDown(e) {
    unlockAudio();
    // The question in front of the lesson takes its own keys; Tab goes
    // between its two answers and never out of it.
    if (ask.open) {
      if (e.key === 'Tab') {
        e.preventDefault();
        const answers = [...ask.querySelectorAll('button')];
        const at = answers.indexOf(document.activeElement);
        answers[(at + (e.shiftKey ? answers.length - 1 : 1)) % answers.length].focus();
      }
      return;
    }
    if (e.key === 'Tab') {
      onTab(e);
      return;
    }
    // A button reached with Tab acts on Enter and Space as a button.
    if (isButton(e.target) && (e.key === 'Enter' || e.key === ' ') && !e.altKey) {
      clearNotice();
      return;
    }
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if ((e.ctrlKey || e.metaKey) && (e.key === 's' || e.key === 'S')) {
      // The browser's own "save page" would save this page, not the picture.
      e.preventDefault();
      if (!e.repeat) requestPicture();
      return;
    }
    // A key the input method is composing with is the input method's.
    if (e.isComposing || e.keyCode === 229 || composing) return;
    // The keypad is its digits whatever Num Lock says, as in the window;
    // within a line input its characters come as text, and with Num Lock
    // off it types nothing there.
    const pad = kKeypad[e.code];
    if (pad !== undefined && !e.ctrlKey && !e.altKey && !e.metaKey) {
      if (textInput && document.activeElement === field) return;
      e.preventDefault();
      if (textInput) {
        if (e.key === pad) pushText(pad);
      } else {
        pushKey(pad.charCodeAt(0));
      }
      return;
    }
    const control = kControlKeys[e.key];
    if (control !== undefined && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      pushKey(control);
      return;
    }
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (textInput) {
      if (document.activeElement === field) return;  // arrives through the field
      // The field lost the focus (a click elsewhere): the key is typed all
      // the same, and the field takes the focus back.
      if ([...e.key].length === 1) {
        e.preventDefault();
        pushText(e.key);
      }
      focusField();
      return;
    }
    if (e.key.length === 1) {
      const code = e.key.charCodeAt(0);
      if (code >= 0x20 && code <= 0x7e) {
        e.preventDefault();
        pushKey(code);
      }
    }
  }

  // ---- keyboard only ----
  // Tab goes from the lesson through every button and back to the lesson;
  // the lesson itself never sees it.
  function isButton(target) {
    return target instanceof HTMLButtonElement;
  }

  function tabStops() {
    const shown = [...document.querySelectorAll('#panel button')].filter((el) => el.getClientRects().length > 0);
    return [canvas, ...shown];
  }

  function focusLesson() {
    if (textInput) focusField();
    else canvas.focus({ preventScroll: true });
  }

  function onTab(e) {
    const stops = tabStops();
    const at = document.activeElement === field ? 0 : stops.indexOf(document.activeElement);
    // From the text field the lesson's next stop is the first button, as
    // from the canvas; past either end the lesson again.
    const next = at < 0 ? 0 : at + (e.shiftKey ? -1 : 1);
    e.preventDefault();
    if (next <= 0 || next >= stops.length) {
      if (next < 0 && at === 0) {
        stops[stops.length - 1].focus();
      } else {
        focusLesson();
        // The ring shows that Tab came back to the lesson; the canvas is
        // focused all the time otherwise, and the ring would never go.
        if (document.activeElement === canvas) canvas.classList.add('tabbed');
      }
      return;
    }
    stops[next].focus();
  }

  // ---- the on-screen keys ----
  function onKeyButton(e) {
    const button = e.currentTarget;
    e.preventDefault();  // no focus, no double-tap zoom, no text selection
    unlockAudio();
    const name = button.dataset.key;
    const code = kKeys[name] !== undefined ? kKeys[name] : name.charCodeAt(0);
    pushKey(code);
    if (e.type === 'pointerdown' && e.button === 0 && kRepeating.has(name)) startHold(button, code, e.pointerId);
    if (textInput && e.type === 'pointerdown') focusField();
  }

  // Holding ↑, ↓ or ⌫ repeats it as a key held on a keyboard does: after a
  // first delay, at a steady rate, each repeat a key of the run, until the
  // finger lifts or leaves the key. A repeat waits until the program has
  // taken everything before it, so that a slow figure never leaves presses
  // queued after the release.
  const kRepeating = new Set(['up', 'down', 'bs']);
  const kHoldDelayMs = 400;
  const kRepeatMs = 40;
  let hold = null;

  function startHold(button, code, pointerId) {
    endHold();
    hold = { button, code, pointerId, timer: setTimeout(repeatHold, kHoldDelayMs) };
    button.classList.add('held');
    stats.holding = true;
  }

  function repeatHold() {
    if (!hold) return;
    // A key hidden under the finger (the program ended) sends no pointer
    // events any more: its hold ends here.
    if (finished || hold.button.getClientRects().length === 0) {
      endHold();
      return;
    }
    if (head >= queue.length) pushKey(hold.code);
    hold.timer = setTimeout(repeatHold, kRepeatMs);
  }

  // Ends the hold; a pointer event ends only the hold of its own pointer.
  function endHold(e) {
    if (!hold || (e && e.pointerId !== undefined && e.pointerId !== hold.pointerId)) return;
    clearTimeout(hold.timer);
    hold.button.classList.remove('held');
    hold = null;
    stats.holding = false;
  }

  // A touch keeps its key while it moves, so leaving the key is seen here.
  function onHoldMove(e) {
    if (!hold || e.pointerId !== hold.pointerId) return;
    const box = hold.button.getBoundingClientRect();
    if (e.clientX < box.left || e.clientX >= box.right || e.clientY < box.top || e.clientY >= box.bottom) endHold(e);
  }

  // ---- pictures and full screen ----
  function pictureName(when) {
    const two = (n) => String(n).padStart(2, '0');
    return `gaikaku-${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-` +
      `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.png`;
  }

  // The picture the program hands over, encoded by the browser's own PNG
  // encoder from a canvas of its own size; the bytes wait here until the
  // program takes them (and adds the keys that drew it).
  let encoded = null;
  async function encodePicture(heap, address) {
    try {
      const picture = document.createElement('canvas');
      picture.width = kWidth;
      picture.height = kHeight;
      const rgba = new Uint8ClampedArray(heap.buffer, address, kWidth * kHeight * 4);
      picture.getContext('2d').putImageData(new ImageData(rgba, kWidth, kHeight), 0, 0);
      const blob = await new Promise((resolve) => picture.toBlob(resolve, 'image/png'));
      if (!blob) throw new Error('no PNG from the canvas');
      encoded = new Uint8Array(await blob.arrayBuffer());
      return encoded.length;
    } catch (e) {
      showMessage('画像を保存できませんでした。');
      layout();
      return -1;
    }
  }

  function copyEncoded(heap, address) {
    heap.set(encoded, address);
    encoded = null;
  }

  function savePicture(png) {
    const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = pictureName(new Date());
    body.appendChild(link);
    link.click();
    link.remove();
    stats.pictures++;
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function toggleFullScreen() {
    const d = document;
    const el = d.documentElement;
    let result;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      result = (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    } else {
      const request = el.requestFullscreen || el.webkitRequestFullscreen;
      if (request) result = request.call(el);
    }
    if (result && result.catch) result.catch(() => {});
  }

  // A picture dropped on the page or chosen with 画像を開く: its bytes wait
  // here until the program asks for them.
  let opened = null;
  function openPicture(bytes) {
    opened = bytes;
    push(kKindOpen << kKindShift);
  }

  // A figure under way is not replaced without asking: the question is the
  // page's own (a dialog answered with the keys, a touch or a click), and
  // none of its keys reaches the lesson.
  let asked = null;
  function openAsking(bytes) {
    if (!inProgress()) {
      openPicture(bytes);
      return;
    }
    // A second picture while the question is open is the one asked about.
    const showing = ask.open;
    asked = bytes;
    if (showing) return;
    ask.returnValue = '';
    ask.showModal();
    document.getElementById('ask-cancel').focus();
  }
  function onAnswer() {
    const bytes = asked;
    asked = null;
    focusLesson();
    if (ask.returnValue === 'open' && bytes) openPicture(bytes);
    else clearNotice();
  }

  // Several files at once are a class's pictures, for the class view; one
  // is opened into the lesson.
  function openFiles(files) {
    const list = files ? [...files] : [];
    if (list.length === 0) return;  // a text or a link dropped: nothing to open
    if (list.length > 1) {
      GaikakuClassView.show(list);
      return;
    }
    GaikakuClassView.leave();
    openFile(list[0]);
  }

  // While the class view covers the lesson, nothing typed reaches the lesson
  // and the text field lets the focus go; the run waits as it was.
  function cover(on) {
    covered = on;
    if (on) {
      field.blur();
    } else if (textInput) {
      focusField();
    } else {
      canvas.focus({ preventScroll: true });
    }
  }

  async function openFile(file) {
    if (!file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      showNotice('このファイルは読めません。');
      return;
    }
    openAsking(bytes);
  }

  // ---- the program's calls ----
  function nextInput() {
    if (head >= queue.length) return -1;
    const packed = queue[head++];
    if (head === queue.length) {
      queue.length = 0;
      head = 0;
    }
    stats.taken++;
    return packed;
  }

  // The time the program runs between its suspensions, added up.
  let resumedAt = performance.now();
  function suspended() {
    stats.busyMs += performance.now() - resumedAt;
  }
  function resumed() {
    resumedAt = performance.now();
  }

  function waitForInput() {
    if (head < queue.length) return Promise.resolve();
    stats.waits++;
    if (!finished) setState('waiting');
    suspended();
    return new Promise((resolve) => {
      wake = () => {
        resumed();
        resolve();
      };
    });
  }

  // A busy program gives the browser one frame to draw and to deliver events.
  function yieldSlice() {
    suspended();
    return new Promise((resolve) => requestAnimationFrame(() => {
      resumed();
      resolve();
    }));
  }

  // The line above the keys, there only while it has something to say.
  function showMessage(text) {
    message.textContent = text;
    status.hidden = text === '';
    notice = false;
  }

  // A message about what was just done, which goes away at the next thing
  // the student does; what the page's state says (playing, ended) stays.
  let notice = false;
  let stateMessage = '';
  function showNotice(text) {
    showMessage(text);
    notice = true;
    layout();
  }
  function clearNotice() {
    if (!notice) return;
    showMessage(stateMessage);
    layout();
  }
  function showStateMessage(text) {
    stateMessage = text;
    showMessage(text);
  }

  function openedSize() {
    return opened ? opened.length : -1;
  }

  function copyOpened(heap, address) {
    heap.set(opened, address);
    opened = null;
  }

  function started() {
    performance.mark('gaikaku-started');
    // The panel changes only where a message goes or an ended run's
    // はじめから gives way to the keys; the first run changes neither, and
    // its layout would only delay the first frame.
    const changed = finished || message.textContent !== '';
    finished = false;
    showStateMessage('');
    stats.runs++;
    setState('running');
    if (changed) layout();
  }

  function playing(on) {
    stats.playing = on;
    showStateMessage(on ? '画像に記録された操作を再生しています。' : '');
    layout();
  }

  // Why a file was not opened, in the words every program of the lesson
  // uses (io/refusal_texts.h).
  function refusedPicture(why) {
    stats.refusedPictures++;
    showNotice(`この画像は開けません。${why}。`);
  }

  function ended() {
    finished = true;
    setTextInput(false);
    showStateMessage('プログラムは終わりました。「はじめから」を押すと、最初からもう一度できます。');
    setState('ended');
    layout();
  }

  function fault(text) {
    finished = true;
    console.warn(text);  // the reason, in English, for whoever looks
    showStateMessage('エラーのため止まりました。「はじめから」を押してください。');
    setState('fault');
    layout();
  }

  // ---- はじめから ----
  // A new run in the program already running: nothing is fetched again,
  // so a page from a server starts again without the network, and the
  // last picture can still be saved until then.
  const kKindRestart = GaikakuConstants.inputKinds.restart;
  function restart() {
    unlockAudio();
    push(kKindRestart << kKindShift);
    focusLesson();
  }

  // ---- screen readers ----
  // The lesson's text, row by row, in a live region: only the rows that
  // changed are replaced, so that a screen reader reads what is new.
  function showText(text) {
    const rows = text.split('\n');
    notePromptRow(rows[kFieldRow] || '');
    while (lines.children.length < rows.length) lines.appendChild(document.createElement('div'));
    rows.forEach((row, i) => {
      const line = lines.children[i];
      const words = row.trim();
      if (line.textContent !== words) line.textContent = words;
    });
  }

  // ---- the run kept over a reload ----
  // The keys of the run, as the compact script a picture carries, kept for
  // this tab whenever the page waits: a reload, back and forward or a swipe
  // away and back types them again at once.
  const kKeptKeys = 'gaikaku-keys';
  let keptKeys = '';
  function keepKeys(script) {
    keptKeys = script;
    try {
      if (script) sessionStorage.setItem(kKeptKeys, script);
      else sessionStorage.removeItem(kKeptKeys);
    } catch (e) {
      // no storage (a private window of some browsers): nothing is kept
    }
  }
  let keptBytes = null;
  function keptKeysSize() {
    try {
      keptBytes = new TextEncoder().encode(sessionStorage.getItem(kKeptKeys) || '');
    } catch (e) {
      keptBytes = new Uint8Array(0);
    }
    return keptBytes.length;
  }
  function copyKeptKeys(heap, address) {
    heap.set(keptBytes, address);
    keptBytes = null;
  }

  // A figure is under way from the first key after the instruction screen
  // until the end of the program.
  function inProgress() {
    return keptKeys !== '' && !finished;
  }

  function onLeaving(e) {
    if (!inProgress()) return;
    // The browser asks in words of its own; older ones want a text set.
    e.preventDefault();
    e.returnValue = 'かいている図があります。';
  }

  // ---- a damaged page ----
  // The page could not start its program (a broken download, a site that
  // changed the file): it says so instead of staying black.
  function damaged(why) {
    if (body.dataset.state !== 'loading' && body.dataset.state !== 'damaged') return false;
    if (why) console.warn(why);
    finished = true;
    setState('damaged');
    return true;
  }

  // ---- wiring ----
  document.addEventListener('keydown', onKeyDown);
  field.addEventListener('compositionstart', () => {
    composing = true;
    field.classList.add('composing');
  });
  field.addEventListener('compositionend', () => {
    composing = false;
    field.classList.remove('composing');
    takeField();
  });
  field.addEventListener('input', (e) => {
    if (!e.isComposing && !composing) takeField();
  });
  field.addEventListener('blur', (e) => {
    // Back to the field at once while the prompt is open; a button press
    // must not end a composition halfway. A button reached with Tab, or the
    // question in front of the lesson, keeps the focus.
    if (isButton(e.relatedTarget) || ask.open) return;
    if (textInput) setTimeout(() => textInput && !ask.open && !isButton(document.activeElement) && focusField(), 0);
  });
  for (const button of document.querySelectorAll('#keys button[data-key]')) {
    button.addEventListener('pointerdown', onKeyButton);
    for (const type of ['pointerup', 'pointercancel', 'pointerleave', 'lostpointercapture']) {
      button.addEventListener(type, endHold);
    }
    button.addEventListener('pointermove', onHoldMove);
    // A long press is a hold, not the browser's menu (which would cancel it).
    button.addEventListener('contextmenu', (e) => e.preventDefault());
    // A touch or a click was taken at pointerdown; a click without a
    // pointer (detail 0) is Enter or Space on the focused button.
    button.addEventListener('click', (e) => {
      e.preventDefault();
      if (e.detail === 0) onKeyButton(e);
    });
  }
  document.getElementById('save').addEventListener('click', () => {
    unlockAudio();
    requestPicture();
  });
  // The keys go back to the lesson, as after ⌨: a browser that leaves the
  // focus on the button (WebKitGTK) would take the next Enter as the
  // button's and leave full screen.
  document.getElementById('fullscreen').addEventListener('click', () => {
    unlockAudio();
    toggleFullScreen();
    focusLesson();
  });
  document.getElementById('restart').addEventListener('click', restart);
  const chooser = document.getElementById('chooser');
  document.getElementById('open').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    openFiles(chooser.files);
    chooser.value = '';
  });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    openFiles(e.dataTransfer && e.dataTransfer.files);
  });
  canvas.addEventListener('pointerdown', (e) => {
    unlockAudio();
    if (textInput) {
      e.preventDefault();
      focusField();
    }
  });
  ask.addEventListener('close', onAnswer);
  canvas.addEventListener('blur', () => canvas.classList.remove('tabbed'));
  window.addEventListener('beforeunload', onLeaving);
  // Safari counts only the end of a touch as the gesture that may start
  // the sound.
  document.addEventListener('touchend', unlockAudio, { passive: true });
  document.addEventListener('pointerup', unlockAudio, { passive: true });
  window.addEventListener('blur', () => endHold());
  document.addEventListener('visibilitychange', () => endHold());
  // The keys appear at the first touch of a device that also has a mouse.
  document.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch' || touched) return;
    touched = true;
    if (!keysShown) showKeys(true);
  }, { capture: true });
  document.getElementById('show-keys').addEventListener('click', () => {
    showKeys(!keysShown);
    focusLesson();
  });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('webkitfullscreenchange', layout);
  layout();
  canvas.focus({ preventScroll: true });
  performance.mark('gaikaku-set-up');

  return {
    stats, nextInput, waitForInput, yieldSlice, present, setTextInput, beep, savePicture, ended, fault,
    program, encodePicture, copyEncoded, layout, started, playing, refusedPicture, openedSize, copyOpened, showText,
    keepKeys, keptKeysSize, copyKeptKeys, damaged, cover,
    openFile,
  };
})();

var Module = {
  // The program is compiled from the page itself, never fetched.
  instantiateWasm: (imports, receive) => {
    performance.mark('gaikaku-loader');
    GaikakuPage.program.then((compiled) => WebAssembly.instantiate(compiled, imports))
      .then((instance) => {
        performance.mark('gaikaku-instantiated');
        receive(instance);
      }, (e) => GaikakuPage.damaged(String(e)));
    return {};
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => GaikakuPage.damaged(String(what)) || GaikakuPage.fault(String(what)),
};
