// The folders the browser tests make for their files (scratch_folder.mjs,
// also through support.mjs) go when the test process ends, however it ends: its tests
// passed, one failed, or it threw an error nothing caught. Each case runs in
// a node process of its own that makes a folder with a file in it, says
// where, and ends its way; the folder must be gone once it has.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kModule = pathToFileURL(join(dirname(fileURLToPath(import.meta.url)), '..', 'scratch_folder.mjs')).href;

// How the process ends, and the status it ends with.
const kEndings = [
  ['its tests pass', '', 0],
  ['a test fails', 'process.exitCode = 1;', 1],
  ['an error is thrown that nothing catches', "throw new Error('planted');", 1],
  ['a promise is rejected that nothing handles', "Promise.reject(new Error('planted'));", 1],
];

for (const [how, ending, status] of kEndings) {
  test(`a scratch folder goes when ${how}`, () => {
    const script = `import { writeFileSync } from 'node:fs';
      import { scratchFolder } from ${JSON.stringify(kModule)};
      const folder = scratchFolder('gaikaku-scratch-test-');
      writeFileSync(folder + '/file', 'bytes');
      console.log(folder);
      ${ending}`;
    const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
    assert.equal(run.status, status, run.stderr);
    const folder = run.stdout.trim();
    assert.match(folder, /gaikaku-scratch-test-/);
    assert.equal(existsSync(folder), false, `${folder} is left behind`);
  });
}
