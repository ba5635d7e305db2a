// The page's start: its parts made on one
// shared state and wired to the page's elements and events, and the two
// objects the rest of the world sees: GaikakuPage, which answers the
// program's calls (web_host.cpp) and shows the tests its counts, and
// GaikakuClassView, the class view's. The lesson's first screen is shown
// before the program's text is read; Emscripten's loader, the script after
// that text, takes its settings from Module and has the program compiled.
'use strict';

/**
 * The page's elements that its parts work on.
 * @typedef {object} PageElements
 * @property {HTMLElement} body
 * @property {HTMLCanvasElement} canvas the screen
 * @property {HTMLInputElement} field the text field of the angle prompt
 * @property {HTMLElement} panel the keys and the tools
 * @property {HTMLElement} message the line above the keys
 * @property {HTMLElement} status the line and はじめから
 * @property {HTMLElement} lines the screen's text for screen readers
 * @property {HTMLDialogElement} ask the question before a figure under way is replaced
 * @property {HTMLDialogElement} recover the question after a reload whose kept run had met a fault
 * @property {HTMLElement} showKeys ⌨
 * @property {HTMLInputElement} chooser the file chooser of 画像を開く
 */

/**
 * Every part of the page.
 * @typedef {PageParts & { state: PageState, stats: PageStats, messages: PageMessages, layout: PageLayout,
 *   tabRing: PageTabRing, touchKeys: PageTouchKeys, classView: ClassView }} PageWhole
 */

const PageMain = Object.freeze({
  /**
   * @returns the page started: its answers to the program with the counts,
   *     the program and what the loader reports a damaged page to; and the
   *     class view
   */
  start() {
    // The steps to the first frame, for a profile of the page's start:
    // gaikaku-scripts, -set-up, -compiled, -loader, -instantiated, -started
    // and -present (the program's first frame drawn into the canvas).
    performance.mark('gaikaku-scripts');
    // The program's text follows these scripts: it is compiled once the
    // loader, after it, asks for it, and the first screen is shown before.
    const { program, compile } = PageProgram.later();
    const firstScreen = PageFirstScreen.unpacked();
    program.then(() => performance.mark('gaikaku-compiled'));
    // The class view's workers start from the module compiled here.
    ClassWorker.compiled = program;
    const elements = PageMain.elements();
    // The on-screen keys are for touch: shown on a device whose pointer is
    // a finger, or from its first touch; elsewhere ⌨ shows and hides them.
    const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
    const state = new PageState(elements.body, Boolean(coarse && coarse.matches));
    /** @param {string} why */
    const damaged = (why) => PageProgram.damaged(state, why);
    program.catch((e) => damaged(String(e)));
    const parts = PageMain.makeParts(state, new PageStats(), elements);
    PageMain.wireKeyboard(parts, elements);
    PageMain.wireTools(parts, elements);
    PageMain.wireWindow(parts, elements);
    parts.layout.layout();
    const firstShown = PageFirstScreen.show(firstScreen, parts.screen, parts.stats, parts.kept);
    elements.canvas.focus({ preventScroll: true });
    performance.mark('gaikaku-set-up');
    // firstShown: whether the first screen was shown before the program, for the tests.
    const page = Object.freeze({
      ...PageCalls.create(parts),
      stats: parts.stats,
      program,
      compile,
      damaged,
      firstShown,
    });
    return { page, classView: parts.classView };
  },

  /** @returns {PageElements} the page's elements that its parts work on, found once */
  elements() {
    /** @param {string} id */
    const byId = (id) => /** @type {any} */ (document.getElementById(id));
    return {
      body: document.body,
      canvas: byId('screen'),
      field: byId('ime'),
      panel: byId('panel'),
      message: byId('message'),
      status: byId('status'),
      lines: byId('lines'),
      ask: byId('ask'),
      recover: byId('recover'),
      showKeys: byId('show-keys'),
      chooser: byId('chooser'),
    };
  },

  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {PageElements} el
   * @returns {PageWhole}
   */
  makeParts(state, stats, el) {
    const screen = new PageCanvas(el.canvas, stats);
    const messages = new PageMessages(el, () => layout.layout());
    const queue = new PageQueue(state, stats, () => messages.clearNotice());
    const typing = new PageTyping(state, stats, el, (text) => queue.pushText(text));
    const layout = new PageLayout(state, stats, el, screen, (box) => typing.screenPlaced(box));
    const sound = new PageSound(stats);
    const pictures = new PagePictures(stats, () => {
      messages.show('画像を保存できませんでした。');
      layout.layout();
    });
    const kept = new PageKeptRun(state, () => window.sessionStorage);
    const opening = new PageOpening(queue, el.ask, {
      focusLesson: () => typing.focusLesson(),
      showNotice: (text) => messages.showNotice(text),
      clearNotice: () => messages.clearNotice(),
      inProgress: () => kept.inProgress(),
    });
    const run = new PageRun(state, stats, messages, {
      layout: layout.layout,
      setTextInput: (on) => typing.setTextInput(on),
      focusLesson: () => typing.focusLesson(),
      kept,
      recover: el.recover,
    });
    const reader = new PageReader(el.lines, (row) => typing.notePromptRow(row));
    const playback = new PagePlayback(queue, messages, { layout: () => layout.layout(), typing });
    const classView = new ClassView({ cover: (on) => typing.cover(on), openFile: (file) => opening.openFile(file) });
    opening.classView = classView;
    return {
      state,
      stats,
      screen,
      messages,
      queue,
      typing,
      layout,
      sound,
      pictures,
      kept,
      opening,
      run,
      reader,
      playback,
      classView,
      tabRing: new PageTabRing(el, typing),
      touchKeys: new PageTouchKeys(state, stats, queue, typing, sound.unlock),
    };
  },

  /**
   * The keyboard, the text field and the on-screen keys.
   * @param {PageWhole} parts
   * @param {PageElements} el
   */
  wireKeyboard(parts, el) {
    const { state, queue, typing, tabRing, messages } = parts;
    /** @type {Record<PageCommand, () => void>} */
    const commands = {
      answerNext: () => tabRing.answer(false),
      answerBack: () => tabRing.answer(true),
      tabNext: () => tabRing.tab(false),
      tabBack: () => tabRing.tab(true),
      buttonKey: () => messages.clearNotice(),
      fullScreen: () => PageFullScreen.toggle(),
      picture: () => queue.requestPicture(),
      focusField: () => typing.focusField(),
      ...parts.playback.commands(),
    };
    document.addEventListener('keydown', (e) => {
      parts.sound.unlock();
      const action = PageKeys.translate(e, {
        asking: el.ask.open || el.recover.open,
        onButton: e.target instanceof HTMLButtonElement,
        textInput: state.textInput,
        fieldFocused: document.activeElement === el.field,
        composing: state.composing,
        playing: parts.playback.playing,
      });
      if (action.prevent) e.preventDefault();
      if (action.key !== undefined) queue.pushKey(action.key);
      if (action.text !== undefined) queue.pushText(action.text);
      if (action.command) commands[action.command]();
    });
    typing.attach();
    const keys = /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#keys button[data-key]'));
    parts.touchKeys.attach(keys);
  },

  /**
   * The tools, the question, and files dropped.
   * @param {PageWhole} parts
   * @param {PageElements} el
   */
  wireTools(parts, el) {
    const { sound, queue, typing, opening, layout, state } = parts;
    /** @param {string} id @param {() => void} act */
    const onClick = (id, act) => {
      /** @type {HTMLElement} */ (document.getElementById(id)).addEventListener('click', act);
    };
    onClick('save', () => {
      sound.unlock();
      queue.requestPicture();
    });
    // The keys go back to the lesson, as after ⌨: a browser that leaves the
    // focus on the button (WebKitGTK) would take the next Enter as the
    // button's and leave full screen.
    onClick('fullscreen', () => {
      sound.unlock();
      PageFullScreen.toggle();
      typing.focusLesson();
    });
    // はじめから: a new run in the program already running. Nothing is
    // fetched again, so a page from a server starts again without the
    // network, and the last picture can still be saved until then.
    onClick('restart', () => {
      sound.unlock();
      queue.pushRestart();
      typing.focusLesson();
    });
    onClick('open', () => el.chooser.click());
    el.chooser.addEventListener('change', () => {
      opening.openFiles(el.chooser.files);
      el.chooser.value = '';
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      opening.openDropped(e.dataTransfer);
    });
    el.ask.addEventListener('close', () => opening.onAnswer());
    el.recover.addEventListener('close', () => parts.run.answered());
    onClick('show-keys', () => {
      layout.showKeys(!state.keysShown);
      typing.focusLesson();
    });
  },

  /**
   * The canvas, touches, and the window's changes.
   * @param {PageWhole} parts
   * @param {PageElements} el
   */
  wireWindow(parts, el) {
    const { sound, state, typing, touchKeys, layout } = parts;
    el.canvas.addEventListener('pointerdown', (e) => {
      sound.unlock();
      if (state.textInput) {
        e.preventDefault();
        typing.focusField();
      }
    });
    el.canvas.addEventListener('blur', () => el.canvas.classList.remove('tabbed'));
    el.field.addEventListener('blur', () => el.canvas.classList.remove('tabbed'));
    window.addEventListener('beforeunload', (e) => parts.kept.onLeaving(e));
    // Safari counts only the end of a touch as the gesture that may start
    // the sound.
    document.addEventListener('touchend', sound.unlock, { passive: true });
    document.addEventListener('pointerup', sound.unlock, { passive: true });
    window.addEventListener('blur', () => touchKeys.endHold());
    document.addEventListener('visibilitychange', () => {
      touchKeys.endHold();
      if (document.visibilityState === 'visible') layout.shownAgain();
    });
    window.addEventListener('pageshow', (e) => e.persisted && layout.shownAgain());
    el.canvas.addEventListener('contextrestored', () => parts.screen.redraw());
    // The keys appear at the first touch of a device that also has a mouse.
    document.addEventListener(
      'pointerdown',
      (e) => {
        if (e.pointerType !== 'touch' || state.touched) return;
        state.touched = true;
        if (!state.keysShown) layout.showKeys(true);
      },
      { capture: true },
    );
    window.addEventListener('resize', layout.layout);
    document.addEventListener('fullscreenchange', layout.layout);
    document.addEventListener('webkitfullscreenchange', layout.layout);
  },
});

const { page: GaikakuPage, classView: GaikakuClassView } = PageMain.start();
// A var, as the loader declares it again.
var Module = PageProgram.loaderSettings(GaikakuPage);
