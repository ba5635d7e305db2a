// The look of the playback's controls (page_playback.js): what the line
// above the keys says for each state and speed, the pause button's label,
// and the value each command goes to the program by.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadScripts, pageConstants } from './page_scripts.mjs';

const { PlaybackViews } = loadScripts('page_playback.js');
const controls = pageConstants().playbackControls;

/** @type {Array<[string, number, { shown: boolean, pauseLabel: string, announcement: string }]>} */
const views = [
  ['playing', 1, { shown: true, pauseLabel: '一時停止', announcement: '画像に記録された操作を再生しています。' }],
  [
    'playing',
    4,
    { shown: true, pauseLabel: '一時停止', announcement: '画像に記録された操作を4倍の速さで再生しています。' },
  ],
  ['playing', 0, { shown: true, pauseLabel: '一時停止', announcement: '画像に記録された操作を一気に再生しています。' }],
  [
    'paused',
    2,
    { shown: true, pauseLabel: '続ける', announcement: '一時停止しています。「続ける」で再生を続けます。' },
  ],
  ['stepping', 1, { shown: true, pauseLabel: '一時停止', announcement: '次の辺まで再生しています。' }],
  ['jumping', 8, { shown: true, pauseLabel: '一時停止', announcement: '最後まで一気に再生しています。' }],
  ['off', 1, { shown: false, pauseLabel: '一時停止', announcement: '' }],
];

describe('the controls of a playback', () => {
  for (const [state, times, expected] of views) {
    test(`${state} at ${times}`, () => assert.deepEqual({ ...PlaybackViews.of(state, times) }, expected));
  }
});

describe('a command as the program reads it', () => {
  const commands = [
    ['playPause', controls.pause],
    ['playStep', controls.step],
    ['playFaster', controls.faster],
    ['playToEnd', controls.toEnd],
    ['playStop', controls.stop],
  ];
  for (const [command, value] of commands) {
    test(command, () => assert.equal(PlaybackViews.controlOf(command), value));
  }
  test('each a value of its own', () => assert.equal(new Set(commands.map(([, v]) => v)).size, commands.length));
});
