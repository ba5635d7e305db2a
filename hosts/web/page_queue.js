// What the student did, in order, for the program: each input packed into
// one number as web_host.h reads it (its kind in the bits above
// inputKindShift, the value below), queued until the program takes it, and
// the program woken when it waits for one.
'use strict';

/** How an input is packed, and which inputs the page lets through. */
const PageInputs = Object.freeze({
  /**
   * @param {number} kind one of GaikakuConstants.inputKinds
   * @param {number} [value] the key code or the character's code point
   * @returns {number} the input as the program unpacks it
   */
  pack(kind, value = 0) {
    return (kind << GaikakuConstants.inputKindShift) | value;
  },

  /**
   * @param {number} packed
   * @returns {number} the input's kind
   */
  kindOf(packed) {
    return packed >> GaikakuConstants.inputKindShift;
  },

  /**
   * Whether an input reaches the queue: after the end of the program no key
   * counts, and under the class view only an opened picture.
   * @param {number} packed
   * @param {{ finished: boolean, covered: boolean }} state
   * @returns {boolean}
   */
  admits(packed, state) {
    const kind = PageInputs.kindOf(packed);
    if (state.finished && kind === GaikakuConstants.inputKinds.key) return false;
    return !state.covered || kind === GaikakuConstants.inputKinds.open;
  },
});

/** The queue between the page's events and the program. */
class PageQueue {
  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {() => void} onOffer told of every input offered, let through or not
   */
  constructor(state, stats, onOffer) {
    /** @private */
    this.state = state;
    /** @private */
    this.stats = stats;
    /** @private */
    this.onOffer = onOffer;
    /** @private @type {number[]} */
    this.inputs = [];
    /** @private The first input the program has not taken. */
    this.head = 0;
    /** @private @type {(() => void) | null} Resumes the program while it waits. */
    this.wake = null;
    /** @private When the program last got the processor back. */
    this.resumedAt = performance.now();
    // The program is resumed in a task of its own, so that an event handler
    // only queues and returns.
    /** @private */
    this.resumer = new MessageChannel();
    this.resumer.port1.onmessage = () => {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    };
    /** @private @type {() => void} Resumes the program after its pause. */
    this.yielded = () => {};
    /** @private */
    this.yielder = new MessageChannel();
    this.yielder.port1.onmessage = () => this.yielded();
  }

  /** @param {number} packed an input, as PageInputs.pack makes it */
  push(packed) {
    this.onOffer();
    if (!PageInputs.admits(packed, this.state)) return;
    this.inputs.push(packed);
    this.stats.queued++;
    if (this.state.phase === 'waiting') this.state.setPhase('running');
    if (this.wake) this.resumer.port2.postMessage(0);
  }

  /** @param {number} code a key of the lesson, by its one-byte code */
  pushKey(code) {
    this.push(PageInputs.pack(GaikakuConstants.inputKinds.key, code));
  }

  /**
   * Characters typed at the angle prompt; none after the end of the program.
   * @param {string} text
   */
  pushText(text) {
    if (this.state.finished) return;
    for (const ch of text) this.push(PageInputs.pack(GaikakuConstants.inputKinds.text, Number(ch.codePointAt(0))));
  }

  /** The save button or Ctrl+S: the screen as the keys before it leave it. */
  requestPicture() {
    this.push(PageInputs.pack(GaikakuConstants.inputKinds.picture));
  }

  /** A picture opened, whose bytes wait in the page until the program asks. */
  pushOpen() {
    this.push(PageInputs.pack(GaikakuConstants.inputKinds.open));
  }

  /** はじめから: a new run of the lesson in the program already running. */
  pushRestart() {
    this.push(PageInputs.pack(GaikakuConstants.inputKinds.restart));
  }

  /** @returns {boolean} whether the program has taken everything queued */
  isEmpty() {
    return this.head >= this.inputs.length;
  }

  /** @returns {number} the next input for the program, or -1 for none */
  next() {
    if (this.isEmpty()) return -1;
    const packed = this.inputs[this.head++];
    if (this.head === this.inputs.length) {
      this.inputs.length = 0;
      this.head = 0;
    }
    this.stats.taken++;
    return packed;
  }

  /** @returns {Promise<void>} settled once there is input for the program */
  waitForInput() {
    if (!this.isEmpty()) return Promise.resolve();
    this.stats.waits++;
    if (this.stats.firstWaitMs === null) this.stats.firstWaitMs = performance.now();
    if (!this.state.finished) this.state.setPhase('waiting');
    this.suspended();
    return new Promise((resolve) => {
      this.wake = () => {
        this.resumed();
        resolve();
      };
    });
  }

  /**
   * A busy program's pause: the rest of the browser's turn, to draw a frame
   * when one is due and to deliver events. It goes on in a task of its own,
   * not at the next animation frame: waiting for a frame would leave the
   * processor idle for most of every frame while a long run is typed.
   * @returns {Promise<void>}
   */
  yieldSlice() {
    this.suspended();
    return new Promise((resolve) => {
      this.yielded = () => {
        this.resumed();
        resolve();
      };
      this.yielder.port2.postMessage(0);
    });
  }

  /**
   * @param {number} ms
   * @returns {Promise<void>} settled after ms, while an opened picture's next key waits for its time,
   *     or sooner once there is input (the teacher's control of the playback among it)
   */
  sleep(ms) {
    if (!this.isEmpty()) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.wake = null;
        resolve();
      }, ms);
      this.wake = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  }

  /** @private */
  suspended() {
    this.stats.busyMs += performance.now() - this.resumedAt;
  }

  /** @private */
  resumed() {
    this.resumedAt = performance.now();
  }
}
