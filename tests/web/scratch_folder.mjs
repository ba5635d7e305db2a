// The folders the tests make for their files under the temporary folder,
// each removed as the test process ends, whether its tests passed or failed
// or an error nothing caught ended it. (A process killed outright, as by a
// test runner's time limit, leaves its folders behind.)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const gScratchFolders = new Set();
process.on('exit', () => {
  for (const folder of gScratchFolders) rmSync(folder, { recursive: true, force: true });
});

// A new empty folder under the temporary folder, named from prefix, that
// goes when the process ends.
export function scratchFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  gScratchFolders.add(folder);
  return folder;
}
