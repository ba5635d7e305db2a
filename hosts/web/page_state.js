// What the page's parts share: one object of the state that more than one
// part reads, each field changed by the part named beside it, and the counts
// that the tests and the measurements read.
'use strict';

/**
 * The page's phase, as its body shows it to the style sheet and the tests:
 * loading until the program's first wait, then waiting or running, ended or
 * fault after the end, damaged when the program could not start.
 * @typedef {'loading' | 'waiting' | 'running' | 'ended' | 'fault' | 'damaged'} PagePhase
 */

/** The state the page's parts share. */
class PageState {
  /**
   * @param {{ dataset: DOMStringMap }} body the element whose data-state shows the phase
   * @param {boolean} keysShown whether the on-screen keys start shown
   */
  constructor(body, keysShown) {
    /** @private */
    this.body = body;
    /** The angle prompt is open: what is typed goes to the lesson as text (PageTyping). */
    this.textInput = false;
    /** The input method is composing in the text field (PageTyping). */
    this.composing = false;
    /** The program has ended or failed, or never started: only pictures count (PageRun, PageProgram). */
    this.finished = false;
    /** The class view covers the lesson: only an opened picture reaches it (PageTyping). */
    this.covered = false;
    /** The on-screen keys are shown (PageLayout). */
    this.keysShown = keysShown;
    /** A finger has touched the page, which shows the keys once (PageMain). */
    this.touched = false;
  }

  /** @returns {PagePhase} the phase the page shows */
  get phase() {
    return /** @type {PagePhase} */ (this.body.dataset.state);
  }

  /**
   * Shows a phase. A page found damaged stays so, whatever of it still runs.
   * @param {PagePhase} phase
   */
  setPhase(phase) {
    if (this.body.dataset.state !== 'damaged') this.body.dataset.state = phase;
  }
}

/** What the tests and the measurements read; nothing here steers the page. */
class PageStats {
  constructor() {
    /** The program's waits for input. */
    this.waits = 0;
    /** Frames drawn into the canvas. */
    this.presents = 0;
    /** @type {number | null} When the first frame was shown (performance.now()). */
    this.firstFrameMs = null;
    /** @type {number | null} The same, as the measurements read it. */
    this.firstShownMs = null;
    /** Inputs queued, and inputs the program took. */
    this.queued = 0;
    this.taken = 0;
    /** Beeps the program asked for, and beeps that sounded. */
    this.beeps = 0;
    this.sounded = 0;
    /** Pictures downloaded. */
    this.pictures = 0;
    /** Whether the angle prompt is open. */
    this.textInput = false;
    /** The screen's scale (0 while it is shrunk) and how it fits: whole, mapped or shrunk. */
    this.scale = 0;
    this.fit = '';
    /** Whether an on-screen key is held. */
    this.holding = false;
    /** Runs of the lesson started. */
    this.runs = 0;
    /** Whether an opened picture's keys are being typed. */
    this.playing = false;
    /** Files refused as pictures. */
    this.refusedPictures = 0;
    /** The time the program ran between its suspensions, added up. */
    this.busyMs = 0;
    /** @type {number | null} When the program first waited for input (performance.now()). */
    this.firstWaitMs = null;
  }
}
