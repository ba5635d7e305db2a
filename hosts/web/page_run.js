// The program's runs as the page shows them: a run started, an opened
// picture's keys playing, the end of the program or a fault (with はじめから
// to start a new run), a picture the program refused; after a reload whose
// kept run had met a fault, the question whether to go back to its last key
// that worked or to start afresh.
'use strict';

class PageRun {
  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {PageMessages} messages
   * @param {{ layout: () => void, setTextInput: (on: boolean) => void, focusLesson: () => void,
   *   kept: PageKeptRun, recover: HTMLDialogElement }} page
   */
  constructor(state, stats, messages, page) {
    /** @private */
    this.state = state;
    /** @private */
    this.stats = stats;
    /** @private */
    this.messages = messages;
    /** @private */
    this.page = page;
  }

  /** A run of the lesson starts. */
  started() {
    performance.mark('gaikaku-started');
    // The panel changes only where a message goes or an ended run's
    // はじめから gives way to the keys; the first run changes neither, and
    // its layout would only delay the first frame.
    const changed = this.state.finished || this.messages.isShown();
    this.state.finished = false;
    this.messages.showState('');
    this.stats.runs++;
    this.state.setPhase('running');
    if (changed) this.page.layout();
    const { kept, recover } = this.page;
    kept.started();
    // The lesson starts anew beneath the question, and no key reaches it
    // until the student answers.
    if (kept.held && !recover.open) {
      if (kept.held.good === 0) kept.choose('fresh');
      else this.ask();
    }
  }

  /** @private Asks what to do with a run that met a fault. */
  ask() {
    const { recover } = this.page;
    recover.returnValue = '';
    recover.showModal();
  }

  /**
   * The question after a faulted run was answered: back to its last key
   * that worked, by a reload, or afresh. Closed without an answer (Esc),
   * it is asked again, as the run is not to be lost by a slip.
   */
  answered() {
    const choice = this.page.recover.returnValue;
    if (choice !== 'back' && choice !== 'fresh') this.ask();
    else if (this.page.kept.choose(choice)) location.reload();
    else this.page.focusLesson();
  }

  /**
   * An opened picture's keys start or stop being typed.
   * @param {boolean} on
   */
  playing(on) {
    this.stats.playing = on;
    this.messages.showState(on ? '画像に記録された操作を再生しています。' : '');
    this.page.layout();
  }

  /**
   * Why a file was not opened, in the words every program of the lesson
   * uses (io/refusal_texts.h).
   * @param {string} why
   */
  refusedPicture(why) {
    this.stats.refusedPictures++;
    this.messages.showNotice(`この画像は開けません。${why}。`);
  }

  /** The program has ended; the last frame stays. */
  ended() {
    this.state.finished = true;
    this.page.setTextInput(false);
    this.messages.showState('プログラムは終わりました。「はじめから」を押すと、最初からもう一度できます。');
    this.state.setPhase('ended');
    this.page.layout();
  }

  /**
   * The lesson met a fault it cannot recover from.
   * @param {string} text the reason, in English, for whoever looks
   */
  fault(text) {
    this.state.finished = true;
    this.page.kept.faulted();
    console.warn(text);
    this.messages.showState('エラーのため止まりました。「はじめから」を押してください。');
    this.state.setPhase('fault');
    this.page.layout();
  }
}
