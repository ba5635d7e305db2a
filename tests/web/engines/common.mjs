/// <reference path="../page_globals.d.ts" />
// What the engines' drivers share: the page's download taken in the page
// itself, for drivers that cannot catch a download, and the key names every
// test uses (Playwright's, the names of KeyboardEvent.key).

// Catches the next download the page starts by an <a download> click, in
// place of the browser's own, and returns its name and its bytes. The page
// saves through exactly such a link (page.js savePicture).
export async function downloadThroughPage(page, action) {
  const before = await page.evaluate(() => {
    if (!window.gaikakuDownloads) {
      window.gaikakuDownloads = [];
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function catchDownload() {
        if (!this.download) return click.call(this);
        window.gaikakuDownloads.push({ name: this.download, href: this.href });
        return undefined;
      };
    }
    return window.gaikakuDownloads.length;
  });
  await action();
  await page.waitFor((n) => window.gaikakuDownloads.length > n, before);
  const { name, base64 } = await page.evaluate(async (n) => {
    const { name: file, href } = window.gaikakuDownloads[n];
    const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { name: file, base64: btoa(binary) };
  }, before);
  return { name, bytes: Buffer.from(base64, 'base64') };
}

// The W3C WebDriver key values of the keys the tests press, by their
// KeyboardEvent.key names; a single character stands for itself.
export const kWebDriverKeys = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  F11: '\uE03B',
  F12: '\uE03C',
  NumpadEnter: '\uE006',
};

// The keypad's keys as WebDriver has them: with Num Lock on they are the
// digits, with it off the keys printed below them (Numpad3 is PageDown).
export const kWebDriverKeypad = {
  on: {
    Numpad0: '\uE01A',
    Numpad1: '\uE01B',
    Numpad2: '\uE01C',
    Numpad3: '\uE01D',
    Numpad4: '\uE01E',
    Numpad5: '\uE01F',
    Numpad6: '\uE020',
    Numpad7: '\uE021',
    Numpad8: '\uE022',
    Numpad9: '\uE023',
    NumpadDecimal: '\uE028',
  },
  off: {
    Numpad0: '\uE05C',
    Numpad1: '\uE056',
    Numpad2: '\uE05B',
    Numpad3: '\uE055',
    Numpad4: '\uE058',
    Numpad6: '\uE05A',
    Numpad7: '\uE057',
    Numpad8: '\uE059',
    Numpad9: '\uE054',
    NumpadDecimal: '\uE05D',
  },
};

// "Control+S" as its modifiers and its key; Space, as Playwright names it,
// is the key of ' '.
export function chord(name) {
  const parts = name.length > 1 ? name.split('+') : [name];
  const key = parts.at(-1);
  return { modifiers: parts.slice(0, -1), key: key === 'Space' ? ' ' : key };
}
