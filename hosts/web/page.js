// The page's side of the browser host (web_host.cpp calls GaikakuPage): the
// canvas, the keyboard, the input method's field, the on-screen keys, the
// beep, pictures and full screen. Everything the student does goes into one
// queue, in order, which the program takes whenever it services the host.
'use strict';

const GaikakuPage = (() => {
  const kWidth = 640;
  const kHeight = 400;
  // How a queued input is packed into one number (see web_host.h).
  const kKindShift = 24;
  const kKindKey = 0;
  const kKindText = 1;
  const kKindPicture = 2;
  const kKindOpen = 3;
  // The one-byte key codes of the lesson.
  const kKeys = { bs: 8, tab: 9, enter: 13, esc: 27, right: 28, left: 29, up: 30, down: 31 };
  const kControlKeys = {
    ArrowUp: kKeys.up, ArrowDown: kKeys.down, ArrowLeft: kKeys.left, ArrowRight: kKeys.right,
    Enter: kKeys.enter, Backspace: kKeys.bs, Escape: kKeys.esc, Tab: kKeys.tab,
  };
  const kKeypad = {
    Numpad0: '0', Numpad1: '1', Numpad2: '2', Numpad3: '3', Numpad4: '4', Numpad5: '5', Numpad6: '6',
    Numpad7: '7', Numpad8: '8', Numpad9: '9', NumpadDecimal: '.', NumpadAdd: '+', NumpadSubtract: '-',
    NumpadMultiply: '*', NumpadDivide: '/',
  };
  // Where the text field sits on the screen: just after the angle prompt,
  // so that an input method shows its candidates there.
  const kFieldColumn = 36;
  const kFieldRow = 1;
  const kCellWidth = 8;
  const kCellHeight = 16;
  // The beep of the window program: 0.15 s of 2 kHz at 0.2, with raised
  // cosine edges of 5 ms.
  const kBeepSeconds = 0.15;
  const kBeepHz = 2000;
  const kBeepEdgeSeconds = 0.005;
  const kBeepAmplitude = 0.2;

  const body = document.body;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const field = document.getElementById('ime');
  const panel = document.getElementById('panel');
  const message = document.getElementById('message');
  const status = document.getElementById('status');

  // What the tests and the measurements read; nothing here steers the page.
  const stats = {
    waits: 0, presents: 0, firstFrameMs: null, firstShownMs: null, queued: 0, taken: 0, beeps: 0, sounded: 0, pictures: 0,
    textInput: false, scale: 0, runs: 0, playing: false, refusedPictures: 0, busyMs: 0,
  };

  const queue = [];
  let head = 0;
  let wake = null;
  let textInput = false;
  let composing = false;
  let finished = false;

  // Resumes the program in a task of its own, so that an event handler only
  // queues and returns.
  const resumer = new MessageChannel();
  resumer.port1.onmessage = () => {
    const w = wake;
    wake = null;
    if (w) w();
  };

  function setState(state) {
    body.dataset.state = state;
  }

  // Queues an input; after the end of the program only pictures count.
  function push(packed) {
    if (finished && packed >> kKindShift === kKindKey) return;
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
      }
      if (audio.state === 'suspended') {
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
    const count = Math.trunc(rate * kBeepSeconds);
    const edge = rate * kBeepEdgeSeconds;
    const buffer = audio.createBuffer(1, count, rate);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) {
      const fromEdge = Math.min(i, count - 1 - i);
      const envelope = fromEdge >= edge ? 1 : 0.5 - 0.5 * Math.cos(Math.PI * fromEdge / edge);
      samples[i] = kBeepAmplitude * envelope * Math.sin(2 * Math.PI * kBeepHz * i / rate);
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
  function present(heap, address, x, y, w, h) {
    const frame = new ImageData(new Uint8ClampedArray(heap.buffer, address, kWidth * kHeight * 4), kWidth, kHeight);
    context.putImageData(frame, 0, 0, x, y, w, h);
    stats.presents++;
    if (stats.firstFrameMs === null) {
      stats.firstFrameMs = performance.now();
      // The browser shows what was drawn at its next animation frame.
      requestAnimationFrame(() => {
        stats.firstShownMs = performance.now();
      });
    }
  }

  // The largest whole number of device pixels for every pixel of the screen
  // that fits above the panel; below one, the screen is shrunk smoothly so
  // that its one-pixel lines stay visible.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth;
    const height = Math.max(0, window.innerHeight - panel.offsetHeight);
    const scale = Math.floor(Math.min((width * ratio) / kWidth, (height * ratio) / kHeight));
    let cssWidth;
    let cssHeight;
    if (scale >= 1) {
      cssWidth = (kWidth * scale) / ratio;
      cssHeight = (kHeight * scale) / ratio;
      canvas.classList.remove('shrunk');
    } else {
      const fit = Math.max(0.05, Math.min(width / kWidth, height / kHeight));
      cssWidth = kWidth * fit;
      cssHeight = kHeight * fit;
      canvas.classList.add('shrunk');
    }
    // On whole device pixels, so that every screen pixel covers the same.
    const left = Math.round(((width - cssWidth) / 2) * ratio) / ratio;
    const top = Math.round(((height - cssHeight) / 2) * ratio) / ratio;
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${top}px`;
    stats.scale = scale >= 1 ? scale : 0;
    canvas.dataset.scale = String(stats.scale);
    const unit = cssWidth / kWidth;
    field.style.left = `${left + kFieldColumn * kCellWidth * unit}px`;
    field.style.top = `${top + kFieldRow * kCellHeight * unit}px`;
  }

  // ---- typing ----
  function focusField() {
    if (document.activeElement !== field) field.focus({ preventScroll: true });
  }

  function setTextInput(on) {
    textInput = on;
    stats.textInput = on;
    composing = false;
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

  // ---- the on-screen keys ----
  function onKeyButton(e) {
    const button = e.currentTarget;
    e.preventDefault();  // no focus, no double-tap zoom, no text selection
    unlockAudio();
    const name = button.dataset.key;
    if (kKeys[name] !== undefined) {
      pushKey(kKeys[name]);
    } else {
      pushKey(name.charCodeAt(0));
    }
    if (textInput) focusField();
  }

  // ---- pictures and full screen ----
  function pictureName(when) {
    const two = (n) => String(n).padStart(2, '0');
    return `gaikaku-${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-` +
      `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.png`;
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

  async function openFile(file) {
    if (!file) return;
    try {
      openPicture(new Uint8Array(await file.arrayBuffer()));
    } catch (e) {
      refusedPicture(String(e));
    }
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
  }

  function openedSize() {
    return opened ? opened.length : -1;
  }

  function copyOpened(heap, address) {
    heap.set(opened, address);
    opened = null;
  }

  function started() {
    finished = false;
    showMessage('');
    stats.runs++;
    setState('running');
    layout();
  }

  function playing(on) {
    stats.playing = on;
    showMessage(on ? '画像に記録された操作を再生しています。' : '');
    layout();
  }

  function refusedPicture(why) {
    stats.refusedPictures++;
    showMessage(`この画像は開けません。操作の記録がないか、こわれています（${why}）。`);
    layout();
  }

  function ended() {
    finished = true;
    setTextInput(false);
    showMessage('プログラムは終わりました。「はじめから」を押すと、最初からもう一度できます。');
    setState('ended');
    layout();
  }

  function fault(text) {
    finished = true;
    showMessage(`エラーのため止まりました（${text}）。「はじめから」を押してください。`);
    setState('fault');
    layout();
  }

  // The program as the page carries it: deflated, in base64.
  function loadProgram() {
    const element = document.getElementById('program');
    const text = atob(element.textContent.trim());
    const packed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) packed[i] = text.charCodeAt(i);
    return gaikakuInflateRaw(packed, Number(element.dataset.size));
  }

  // ---- wiring ----
  document.addEventListener('keydown', onKeyDown);
  field.addEventListener('compositionstart', () => {
    composing = true;
  });
  field.addEventListener('compositionend', () => {
    composing = false;
    takeField();
  });
  field.addEventListener('input', (e) => {
    if (!e.isComposing && !composing) takeField();
  });
  field.addEventListener('blur', () => {
    // Back to the field at once while the prompt is open; a button press
    // must not end a composition halfway.
    if (textInput) setTimeout(() => textInput && focusField(), 0);
  });
  for (const button of document.querySelectorAll('#keys button[data-key]')) {
    button.addEventListener('pointerdown', onKeyButton);
    button.addEventListener('click', (e) => e.preventDefault());
  }
  for (const button of document.querySelectorAll('#panel button')) button.tabIndex = -1;
  document.getElementById('save').addEventListener('click', () => {
    unlockAudio();
    requestPicture();
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    unlockAudio();
    toggleFullScreen();
  });
  document.getElementById('restart').addEventListener('click', () => window.location.reload());
  const chooser = document.getElementById('chooser');
  document.getElementById('open').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    openFile(chooser.files[0]);
    chooser.value = '';
  });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    openFile(e.dataTransfer && e.dataTransfer.files[0]);
  });
  canvas.addEventListener('pointerdown', (e) => {
    unlockAudio();
    if (textInput) {
      e.preventDefault();
      focusField();
    }
  });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('webkitfullscreenchange', layout);
  layout();
  canvas.focus({ preventScroll: true });

  return {
    stats, nextInput, waitForInput, yieldSlice, present, setTextInput, beep, savePicture, ended, fault,
    loadProgram, layout, started, playing, refusedPicture, openedSize, copyOpened,
  };
})();

var Module = {
  wasmBinary: GaikakuPage.loadProgram(),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => GaikakuPage.fault(String(what)),
};
