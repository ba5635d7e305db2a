// Debian's Chromium under playwright-core, as the Chromium driver
// (engines/chromium.mjs) starts it. No browser is downloaded: the one that
// Debian installs is driven, with the flags of a machine without a network.
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

export const kChromium = process.env.GAIKAKU_CHROMIUM || '/usr/bin/chromium';

// extraArgs: more flags, such as a device scale factor of the screen.
export async function launchBrowser(extraArgs = []) {
  if (!existsSync(kChromium)) {
    throw new Error(`${kChromium} is missing: scripts/install-deps.sh installs Debian's chromium`);
  }
  return chromium.launch({
    executablePath: kChromium,
    headless: true,
    // Playwright adds --no-sandbox when it runs as root.
    args: [
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      '--autoplay-policy=no-user-gesture-required', '--disable-gpu', ...extraArgs,
    ],
  });
}

// The page of the build, as a file: URL, the way a teacher opens it.
export function pageUrl() {
  const path = process.env.GAIKAKU_PAGE;
  if (!path || !existsSync(path)) throw new Error(`GAIKAKU_PAGE (${path}) names no page: build it with make web`);
  return pathToFileURL(path).href;
}
