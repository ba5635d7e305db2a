// The beep's samples (page_sound.js): the tone every host plays, its edges
// raised and lowered so that it does not click.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts, pageConstants } from './page_scripts.mjs';

const { PageSound } = loadScripts('page_state.js', 'page_sound.js');
const tone = pageConstants().beep;

describe('the beep', () => {
  for (const rate of [44100, 48000]) {
    test(`at ${rate} samples a second`, () => {
      const samples = PageSound.toneSamples(rate);
      assert.equal(samples.length, Math.trunc(rate * tone.seconds));
      const edge = rate * tone.edgeSeconds;
      const sine = (i) => Math.fround(tone.amplitude * Math.sin((2 * Math.PI * tone.hz * i) / rate));
      // Between the edges, the sine at its amplitude.
      for (const i of [Math.ceil(edge), Math.floor(samples.length / 2), samples.length - 1 - Math.ceil(edge)]) {
        assert.equal(samples[i], sine(i), `sample ${i}`);
      }
      // At the edges, silence rising to it and falling from it.
      assert.equal(samples[0], 0);
      assert.ok(Math.abs(samples[samples.length - 1]) < 1e-3, 'the last sample is near silence');
      for (let i = 1; i < edge; i++) {
        assert.ok(Math.abs(samples[i]) < Math.abs(sine(i)) + 1e-7, `sample ${i} is under the sine`);
      }
      assert.ok(samples.every((s) => Math.abs(s) <= tone.amplitude + 1e-7));
    });
  }
});
