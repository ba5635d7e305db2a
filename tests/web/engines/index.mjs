// The browser engine a test file runs in, named by GAIKAKU_ENGINE:
// chromium (the default), firefox or webkit. Each driver gives the same
// small page interface, so that a test is written once for all three.
export const kEngines = ['chromium', 'firefox', 'webkit'];

/**
 * What a driver can do, known before it starts a browser.
 * @typedef {object} EngineCapabilities
 * @property {boolean} compose whether a page can compose with an input method
 * @property {boolean | 'integer'} deviceScaleFactor whether a page can have a
 *   device pixel ratio of its own: any, or whole numbers only
 * @property {boolean} touch whether a page can be touched
 * @property {boolean} touchCancel whether a touch can be cancelled
 * @property {boolean} keyRepeat whether a key held down sends its repeats
 * @property {number} [narrowestViewport] the narrowest viewport the browser's
 *   window can have, where it has one
 */

/**
 * What a browser is started with.
 * @typedef {object} LaunchOptions
 * @property {number | null} [screenScale] the device scale factor of a real
 *   screen the browser runs on, for all its pages, in place of a ratio a
 *   page emulates (WebKit: whole numbers only, 1 where none is given)
 */

/**
 * What a page asks for when it opens.
 * @typedef {object} PageOptions
 * @property {number} [width] the viewport's width in CSS pixels (1400)
 * @property {number} [height] the viewport's height in CSS pixels (1000)
 * @property {number} [deviceScaleFactor] the device pixel ratio, unless the
 *   browser has a screenScale; WebKit gives a page of another ratio than
 *   its screen's a browser of its own
 * @property {boolean} [touch] a touch screen (Chromium and Firefox only;
 *   Firefox starts a second browser for touch pages)
 */

/**
 * One finger on a touch screen, at viewport coordinates; a touch begun
 * ends or is cancelled before another begins.
 * @typedef {object} EngineTouch
 * @property {(x: number, y: number) => Promise<unknown>} start
 * @property {(x: number, y: number) => Promise<unknown>} move
 * @property {() => Promise<unknown>} end
 * @property {() => Promise<unknown>} [cancel] Chromium only: WebDriver BiDi
 *   has no way to cancel a touch
 */

/**
 * The page every test file drives, the same in each engine. Where an
 * engine cannot do a thing, its capabilities say so and the tests skip it.
 * @typedef {object} EnginePage
 * @property {() => Promise<string[]>} pageErrors the messages of the errors
 *   the page threw; WebKit's are those of the page loaded last, from its load on
 * @property {(url: string) => Promise<unknown>} goto opens url, once it has loaded
 * @property {() => Promise<unknown>} reload loads the page anew (Firefox
 *   answers the page's question whether to leave it: yes)
 * @property {(fn: (arg: any) => any, arg?: any) => Promise<any>} evaluate
 *   runs fn(arg) in the page and answers its result (JSON's values only)
 * @property {(fn: (arg: any) => any, arg?: any) => Promise<unknown>} waitFor
 *   waits, with no limit of its own, until fn(arg) holds in the page; WebKit
 *   also waits for the keys pressed before to reach the page, and asks again
 *   in a page that loaded anew meanwhile
 * @property {(name: string) => Promise<unknown>} press presses and lets go a
 *   key by its KeyboardEvent.key name, with its modifiers ("Control+S");
 *   WebKit's NumpadEnter arrives as Enter, and a key its driver fails to
 *   send is sent again only if it did not arrive
 * @property {(code: string, state: { numLock: boolean }) => Promise<unknown>} pressKeypad
 *   presses a keypad key by its code, with Num Lock on or off
 * @property {(text: string) => Promise<unknown>} typeText inserts text into the
 *   focused field as an input method commits it (Chromium: at once,
 *   with no key events; Firefox: a character at a time; WebKit: a keydown a
 *   character)
 * @property {(text: string) => Promise<unknown>} [compose] Chromium only: shows
 *   text an input method has not committed yet
 * @property {(selector: string) => Promise<unknown>} click clicks the element
 * @property {(selector: string) => Promise<unknown>} tap taps the element's
 *   middle; WebKit, with no touch input, clicks it
 * @property {(selector: string, paths: string | string[]) => Promise<unknown>} setFiles
 *   gives a file input its files
 * @property {(size: { width: number, height: number }) => Promise<number[]>} setViewport
 *   resizes the viewport and answers the size it got: Chromium on a screen
 *   of a real scale may only come near; WebKit's window has a narrowest,
 *   and a size it does not take fails
 * @property {{ move: (x: number, y: number) => Promise<unknown>, down: () => Promise<unknown>,
 *   up: () => Promise<unknown> }} mouse the mouse, its left button held from down to up;
 *   WebKit moves it to whole CSS pixels
 * @property {EngineTouch | null} touch the touch screen; WebKit has none
 * @property {(key: string) => Promise<unknown>} keyDown holds a key down;
 *   WebKit sends no repeats
 * @property {(key: string) => Promise<unknown>} keyUp lets a held key go
 * @property {(action: () => Promise<unknown>) => Promise<{ name: string, bytes: Buffer }>} download
 *   runs action and answers the file it downloads; Firefox and WebKit catch
 *   it in the page, at its <a download> click
 * @property {() => Promise<Buffer>} screenshot the viewport as a PNG, in device pixels
 * @property {() => Promise<Buffer>} [pdf] the page printed on landscape A4, as a PDF;
 *   WebKitGTK's driver has no print command (POST /session/{id}/print is unknown to it)
 * @property {() => Promise<unknown>} close closes the page (WebKit: blanks the
 *   window the next page shares, or closes the page's own browser)
 */

/**
 * A browser started by a driver's launch().
 * @typedef {object} Engine
 * @property {string} name
 * @property {EngineCapabilities} can
 * @property {(options?: PageOptions) => Promise<EnginePage>} newPage
 * @property {() => Promise<unknown>} close
 */

export const engineName = () => process.env.GAIKAKU_ENGINE || 'chromium';

// The driver module: its capabilities, known before it starts a browser,
// and launch().
export async function engineDriver(name = engineName()) {
  if (!kEngines.includes(name)) throw new Error(`GAIKAKU_ENGINE=${name}: not one of ${kEngines.join(', ')}`);
  return import(`./${name}.mjs`);
}

/**
 * @param {string} [name]
 * @param {LaunchOptions} [options]
 * @returns {Promise<Engine>}
 */
export async function launchEngine(name = engineName(), options = {}) {
  return (await engineDriver(name)).launch(options);
}
