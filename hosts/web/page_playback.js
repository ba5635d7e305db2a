// The teacher's control of an opened picture's playback: the buttons, shown
// only while a picture plays, and the keys (page_keys.js) send their command
// to the program through the queue, where they never mix with the lesson's
// keys; what the playback does is said on the line above the keys, which a
// screen reader announces, and shown to the tests as the buttons' data-state,
// data-keys and data-times.
'use strict';

/**
 * What the program says a playback does (web_host.cpp); off when none plays.
 * @typedef {'playing' | 'stepping' | 'paused' | 'jumping' | 'off'} PlaybackStateWord
 */

/**
 * How the controls look for a state.
 * @typedef {object} PlaybackView
 * @property {boolean} shown
 * @property {string} pauseLabel the pause button's label: 一時停止, or 続ける while paused
 * @property {string} announcement what the line above the keys says
 */

const PlaybackViews = Object.freeze({
  /** The line while a picture plays at the class pace, as before there were controls. */
  playingText: '画像に記録された操作を再生しています。',

  /**
   * @param {PlaybackStateWord} state
   * @param {number} times the speed in times the class pace, 0 for every key at once
   * @returns {PlaybackView}
   */
  of(state, times) {
    const shown = state !== 'off';
    const pauseLabel = state === 'paused' ? '続ける' : '一時停止';
    return { shown, pauseLabel, announcement: PlaybackViews.announcement(state, times) };
  },

  /**
   * @param {PlaybackStateWord} state
   * @param {number} times
   * @returns {string}
   */
  announcement(state, times) {
    switch (state) {
      case 'off':
        return '';
      case 'paused':
        return '一時停止しています。「続ける」で再生を続けます。';
      case 'stepping':
        return '次の辺まで再生しています。';
      case 'jumping':
        return '最後まで一気に再生しています。';
      default:
        if (times === 0) return '画像に記録された操作を一気に再生しています。';
        return times === 1 ? PlaybackViews.playingText : `画像に記録された操作を${times}倍の速さで再生しています。`;
    }
  },

  /**
   * @param {PlaybackCommand} command
   * @returns {number} the value the program reads it by (web_host.h PlaybackControl)
   */
  controlOf(command) {
    const controls = GaikakuConstants.playbackControls;
    /** @type {Record<PlaybackCommand, number>} */
    const values = {
      playPause: controls.pause,
      playStep: controls.step,
      playFaster: controls.faster,
      playToEnd: controls.toEnd,
      playStop: controls.stop,
    };
    return values[command];
  },
});

/** The controls on the page. */
class PagePlayback {
  /**
   * Finds the controls (#playback, each button with its command in
   * data-command) and wires their buttons.
   * @param {PageQueue} queue
   * @param {PageMessages} messages
   * @param {{ layout: () => void, typing: { focusLesson: () => void } }} page lays the page out again,
   *     as the panel changes; gives the keys back to the lesson
   */
  constructor(queue, messages, page) {
    /** @private */
    this.controls = /** @type {HTMLElement} */ (document.getElementById('playback'));
    /** @private */
    this.queue = queue;
    /** @private */
    this.messages = messages;
    /** @private */
    this.page = page;
    /** @private @type {PlaybackStateWord} */
    this.state = 'off';
    /** @private What the line last said of the playback: its state and speed. */
    this.said = '';
    /** @private Whether the teacher asked for a stop that has not come yet. */
    this.stopAsked = false;
    for (const button of this.controls.querySelectorAll('button')) {
      const command = /** @type {PlaybackCommand} */ (/** @type {HTMLElement} */ (button).dataset.command);
      button.addEventListener('click', () => this.command(command));
    }
  }

  /** @returns {boolean} whether a picture plays under the teacher's control */
  get playing() {
    return this.state !== 'off';
  }

  /** @returns {Record<PlaybackCommand, () => void>} the keys' commands (page_keys.js), each sent on */
  commands() {
    /** @type {PlaybackCommand[]} */
    const names = ['playPause', 'playStep', 'playFaster', 'playToEnd', 'playStop'];
    return /** @type {Record<PlaybackCommand, () => void>} */ (
      Object.fromEntries(names.map((name) => [name, () => this.command(name)]))
    );
  }

  /**
   * Sends a command to the program, which takes it in its turn.
   * @param {PlaybackCommand} command
   */
  command(command) {
    if (!this.playing) return;
    if (command === 'playStop') this.stopAsked = true;
    this.queue.push(PageInputs.pack(GaikakuConstants.inputKinds.playback, PlaybackViews.controlOf(command)));
  }

  /**
   * What the program says the playback does.
   * @param {PlaybackStateWord} state
   * @param {number} times
   * @param {number} keys the keys it has typed so far
   */
  show(state, times, keys) {
    const view = PlaybackViews.of(state, times);
    const { controls } = this;
    const changed = controls.hidden === view.shown;
    controls.hidden = !view.shown;
    controls.dataset.state = state;
    controls.dataset.keys = String(keys);
    controls.dataset.times = String(times);
    const pause = /** @type {HTMLElement} */ (controls.querySelector('[data-command="playPause"]'));
    pause.textContent = view.pauseLabel;
    const said = view.shown ? `${state} ${times}` : '';
    const announce = said !== this.said && view.announcement !== '';
    this.said = said;
    this.state = state;
    if (announce) this.messages.showState(view.announcement);
    if (!view.shown && this.stopAsked) {
      // The keys go back to the lesson, from the button that stopped it too.
      this.stopAsked = false;
      this.page.typing.focusLesson();
      this.messages.showNotice('再生を止めました。ここからはキーで続けられます。');
    }
    if (changed || announce) this.page.layout();
  }
}
