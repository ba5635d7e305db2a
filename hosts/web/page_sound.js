// The beep, through Web Audio: the tone every host of the program plays
// (GaikakuConstants.beep), started at the first touch or key, as browsers
// let a page sound only after one.
'use strict';

class PageSound {
  /** @param {PageStats} stats */
  constructor(stats) {
    /** @private */
    this.stats = stats;
    /** @private @type {AudioContext | null} */
    this.audio = null;
    /** @private @type {AudioBuffer | null} */
    this.tone = null;
    /** @private When the last beep queued ends, in the audio context's time. */
    this.toneEnd = 0;
    /** @private A resume asked for and not yet settled. */
    this.resuming = false;
    this.unlock = this.unlock.bind(this);
  }

  /**
   * Starts the sound, or starts it again after an interruption, from a
   * touch or a key (which is the lesson's key all the same).
   */
  unlock() {
    const audio = this.audio;
    if (audio && (audio.state === 'running' || this.resuming)) return;
    try {
      if (!this.audio) this.audio = this.makeContext();
      this.resume();
    } catch (e) {
      this.audio = null; // no sound; the lesson goes on without it
    }
  }

  /** Sounds the tone, unless the sound has not started. */
  beep() {
    this.stats.beeps++;
    const audio = this.audio;
    if (!audio || audio.state !== 'running') return;
    if (!this.tone) this.tone = this.makeTone(audio);
    // Beeps asked for faster than they sound join into one run of tones
    // rather than a queue that goes on long after, as in the window.
    const now = audio.currentTime;
    if (this.toneEnd - now > this.tone.duration / 2) return;
    const source = audio.createBufferSource();
    source.buffer = this.tone;
    source.connect(audio.destination);
    const start = Math.max(now, this.toneEnd);
    source.start(start);
    this.toneEnd = start + this.tone.duration;
    this.stats.sounded++;
  }

  /**
   * @param {number} rate samples a second
   * @returns {Float32Array} the tone's samples: the sine at its amplitude,
   *     its edges raised and lowered by half a cosine, so that it does not click
   */
  static toneSamples(rate) {
    const tone = GaikakuConstants.beep;
    const count = Math.trunc(rate * tone.seconds);
    const edge = rate * tone.edgeSeconds;
    const samples = new Float32Array(count);
    for (let i = 0; i < count; i++) {
      const fromEdge = Math.min(i, count - 1 - i);
      const envelope = fromEdge >= edge ? 1 : 0.5 - 0.5 * Math.cos((Math.PI * fromEdge) / edge);
      samples[i] = tone.amplitude * envelope * Math.sin((2 * Math.PI * tone.hz * i) / rate);
    }
    return samples;
  }

  /**
   * @private
   * @returns {AudioContext | null} a new audio context, or none where the browser has none
   */
  makeContext() {
    const AudioContextClass = window.AudioContext || /** @type {any} */ (window).webkitAudioContext;
    if (!AudioContextClass) return null;
    const audio = new AudioContextClass();
    // Safari stops the sound when the iPad is locked or a call comes
    // ("interrupted") and resumes it only from a gesture: the next touch or
    // key after it resumes it again.
    audio.addEventListener('statechange', () => {
      if (audio.state !== 'running') this.resuming = false;
    });
    return audio;
  }

  /** @private */
  resume() {
    const audio = this.audio;
    const state = audio ? /** @type {string} */ (audio.state) : '';
    if (!audio || (state !== 'suspended' && state !== 'interrupted')) return;
    this.resuming = true;
    const done = () => {
      this.resuming = false;
    };
    audio.resume().then(done, done);
  }

  /**
   * @private
   * @param {AudioContext} audio
   * @returns {AudioBuffer}
   */
  makeTone(audio) {
    const samples = PageSound.toneSamples(audio.sampleRate);
    const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
    buffer.getChannelData(0).set(samples);
    return buffer;
  }
}
