// The run kept over a reload: the keys of the run, as the compact script a
// picture carries, kept for this tab whenever the page waits, so that a
// reload, back and forward or a swipe away and back types them again at
// once. Without storage (a private window of some browsers) nothing is kept.
// With the keys goes how many of them are known to work and whether the run
// met a fault, so that a reload never types them into the same fault again.
'use strict';

/**
 * What is kept with a run's keys: how many of them the lesson is known to
 * have worked through (null: all), and whether the run met a fault.
 * @typedef {{ good: number | null, faulted: boolean }} KeptState
 */

/**
 * A key script's token: its keys (a word's one, a text's a character each)
 * and how many times they are typed.
 * @typedef {{ keys: string[], text: boolean, count: number }} ScriptToken
 */

class PageKeptRun {
  /**
   * @param {PageState} state
   * @param {() => Storage} storage the tab's storage; it may throw, as reading sessionStorage can
   */
  constructor(state, storage) {
    /** @private */
    this.state = state;
    /** @private */
    this.storage = storage;
    /** @private The script kept last. */
    this.keys = '';
    /** @private @type {Uint8Array | null} The script read back, until the program takes it. */
    this.read = null;
    /** @private @type {KeptState} What is known of the kept keys. */
    this.run = { good: null, faulted: false };
    /** @private The script read back at the start, typed by the first run, and what was known of it. */
    this.resumed = { script: '', good: /** @type {number | null} */ (null) };
    /** @private Whether the next script kept is what a run starts by typing. */
    this.first = false;
    /**
     * A run read back that had met a fault, with its keys that worked: held
     * in storage as it was, and typed by no one, until the student chooses.
     * @type {{ script: string, good: number } | null}
     */
    this.held = null;
  }

  /** @returns {string} the name the keys are kept under */
  static get item() {
    return 'gaikaku-keys';
  }

  /** @returns {string} the name of what is known of them (KeptState, as JSON) */
  static get stateItem() {
    return 'gaikaku-keys-state';
  }

  /**
   * Keeps the run's keys; '' keeps none. The program keeps them each time
   * the lesson waits, when it has worked through them all; when a run
   * starts, the script it is about to type (known as far as the page read
   * it back, an opened picture's not at all); and after a fault, every key
   * the lesson took, the last of which it failed on.
   * @param {string} script
   */
  keep(script) {
    const { run } = this;
    if (this.first) {
      this.first = false;
      run.good = script === this.resumed.script ? this.resumed.good : script ? 0 : null;
    } else {
      run.good = run.faulted ? Math.max(0, PageKeptRun.countKeys(script) - 1) : null;
    }
    this.keys = script;
    this.store();
  }

  /** A run starts: the next script kept is the one it types first. */
  started() {
    this.first = true;
    this.run = { good: null, faulted: false };
  }

  /** The run met a fault: so it is kept, with the keys that worked. */
  faulted() {
    this.run.faulted = true;
    this.store();
  }

  /**
   * The student's choice after a faulted run: back to the last key that
   * worked, which the page typed again once reloaded, or a fresh start,
   * which the lesson shows already.
   * @param {'back' | 'fresh'} choice
   * @returns {boolean} whether the page is to be reloaded
   */
  choose(choice) {
    const { held } = this;
    this.held = null;
    if (choice !== 'back' || !held) {
      this.store();
      return false;
    }
    this.keys = PageKeptRun.firstKeys(held.script, held.good);
    this.run = { good: null, faulted: false };
    this.store();
    // Nothing is under way in this page any more: the reload asks nothing.
    this.keys = '';
    return true;
  }

  /** @private Writes the keys and what is known of them, unless a faulted run is held. */
  store() {
    if (this.held) return;
    const { run } = this;
    try {
      const storage = this.storage();
      if (this.keys) storage.setItem(PageKeptRun.item, this.keys);
      else storage.removeItem(PageKeptRun.item);
      if (run.good === null && !run.faulted) storage.removeItem(PageKeptRun.stateItem);
      else storage.setItem(PageKeptRun.stateItem, JSON.stringify(run));
    } catch (e) {
      // no storage: nothing is kept
    }
  }

  /**
   * The size of the kept script in UTF-8, read for copyKept; a run that
   * met a fault is held for the student's choice, and the lesson starts anew.
   * @returns {number}
   */
  keptSize() {
    let script = '';
    let run = PageKeptRun.stateOf('');
    try {
      const storage = this.storage();
      script = storage.getItem(PageKeptRun.item) || '';
      run = PageKeptRun.stateOf(storage.getItem(PageKeptRun.stateItem));
    } catch (e) {
      // no storage: nothing was kept
    }
    if (run.faulted && script) {
      this.held = { script, good: run.good ?? PageKeptRun.countKeys(script) };
      script = '';
    }
    this.resumed = { script, good: script ? run.good : null };
    this.read = new TextEncoder().encode(script);
    return this.read.length;
  }

  /**
   * Copies the kept script into the program's memory.
   * @param {Uint8Array} heap
   * @param {number} address
   */
  copyKept(heap, address) {
    heap.set(/** @type {Uint8Array} */ (this.read), address);
    this.read = null;
  }

  /**
   * @returns {boolean} whether a figure is under way: from the first key
   *     after the instruction screen until the end of the program
   */
  inProgress() {
    return this.keys !== '' && !this.state.finished;
  }

  /**
   * @param {string | null} text what was stored with the keys
   * @returns {KeptState} what it says; anything else says nothing is wrong
   */
  static stateOf(text) {
    try {
      const { good, faulted } = JSON.parse(text || '{}');
      return { good: Number.isSafeInteger(good) && good >= 0 ? good : null, faulted: faulted === true };
    } catch (e) {
      return { good: null, faulted: false };
    }
  }

  /**
   * The tokens of a key script as io/key_script.h reads it: words and
   * "texts" (\" and \\ escaped) with their counts (*N), blanks and #
   * comments between; reading stops where the script stops making sense.
   * @param {string} script
   * @returns {ScriptToken[]}
   */
  static tokensOf(script) {
    const tokens = [];
    for (const m of script.matchAll(/\s+|#[^\n]*|("(?:[^"\\]|\\.)*"|[^\s*#"]+)(?:\*(\d+))?/gy)) {
      if (m[1] === undefined) continue;
      const text = m[1][0] === '"';
      const keys = text ? [...m[1].slice(1, -1).replace(/\\(.)/g, '$1')] : [m[1]];
      tokens.push({ keys, text, count: m[2] === undefined ? 1 : Number(m[2]) });
    }
    return tokens;
  }

  /**
   * @param {string} script
   * @returns {number} the keys the script types
   */
  static countKeys(script) {
    return PageKeptRun.tokensOf(script).reduce((sum, t) => sum + t.keys.length * t.count, 0);
  }

  /**
   * @param {string} script
   * @param {number} count
   * @returns {string} a script of the first count keys of script
   */
  static firstKeys(script, count) {
    const out = [];
    let left = count;
    for (const { keys, text, count: times } of PageKeptRun.tokensOf(script)) {
      if (left <= 0) break;
      // An empty text types nothing, however often.
      const whole = Math.min(times, Math.floor(left / keys.length));
      if (whole > 0) out.push(PageKeptRun.spelled(keys, text, whole));
      left -= whole * keys.length;
      if (whole === times) continue;
      if (left > 0) out.push(PageKeptRun.spelled(keys.slice(0, left), text, 1));
      break;
    }
    return out.join(' ');
  }

  /**
   * @param {string[]} keys
   * @param {boolean} text
   * @param {number} count
   * @returns {string} the token that types the keys count times
   */
  static spelled(keys, text, count) {
    const token = text ? `"${keys.map((k) => (k === '"' || k === '\\' ? `\\${k}` : k)).join('')}"` : keys[0];
    return count === 1 ? token : `${token}*${count}`;
  }

  /**
   * Before the page is left with a figure under way, the browser asks, in
   * words of its own; older ones want a text set.
   * @param {BeforeUnloadEvent} e
   */
  onLeaving(e) {
    if (!this.inProgress()) return;
    e.preventDefault();
    e.returnValue = 'かいている図があります。';
  }
}
