// The program the page carries: a zlib stream in base64 below the scripts,
// decoded and inflated by the browser's own code and compiled as it streams
// in, then started by Emscripten's loader (the script after the page's). A
// damaged page fails in one of these steps (the stream's check sum catches a
// changed byte) and says so instead of staying black.
'use strict';

/**
 * What the loader reads from the global Module.
 * @typedef {object} LoaderSettings
 * @property {(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance) => void) => object}
 *     instantiateWasm
 * @property {(text: string) => void} print
 * @property {(text: string) => void} printErr
 * @property {(what: unknown) => void} onAbort
 */

/**
 * Uint8Array as the browsers that decode base64 into it have it.
 * @typedef {{ fromBase64?: (text: string) => Uint8Array<ArrayBuffer> }} Base64Decoding
 */

const PageProgram = Object.freeze({
  /**
   * @param {string} base64
   * @returns {Uint8Array<ArrayBuffer>} the bytes
   */
  decode(base64) {
    const from = /** @type {Base64Decoding} */ (/** @type {unknown} */ (Uint8Array));
    if (from.fromBase64) return from.fromBase64(base64);
    // Without Uint8Array.fromBase64 (Chrome before 140, Firefox before 133,
    // Safari before 18.2) base64 decodes only into a string.
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  },

  /**
   * The program compiled once its text has been read: the page's scripts
   * run before it, so that the first screen shows at once, and the loader,
   * after it, has it compiled (loaderSettings).
   * @returns {{ program: Promise<WebAssembly.Module>, compile: () => void }}
   */
  later() {
    /** @type {() => void} */
    let compile = () => {};
    /** @type {Promise<WebAssembly.Module>} */
    const program = new Promise((resolve) => {
      compile = () => resolve(PageProgram.compile());
    });
    return { program, compile };
  },

  /**
   * Compiles the program from the page's own text, as it is inflated.
   * @returns {Promise<WebAssembly.Module>}
   */
  compile() {
    try {
      const base64 = String(/** @type {HTMLElement} */ (document.getElementById('program')).textContent).trim();
      const packed = PageProgram.decode(base64);
      // Written in one piece: the stream's cost is a step per chunk.
      const inflater = new DecompressionStream('deflate');
      const writer = inflater.writable.getWriter();
      writer.write(packed).catch(() => {});
      writer.close().catch(() => {});
      const wasm = new Response(inflater.readable, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.compileStreaming(wasm);
    } catch (e) {
      return Promise.reject(e);
    }
  },

  /**
   * The page could not start its program (a broken download, a site that
   * changed the file): it says so, once, unless it had started.
   * @param {PageState} state
   * @param {string} why the reason, in English, for whoever looks
   * @returns {boolean} whether the page is now damaged
   */
  damaged(state, why) {
    if (state.phase !== 'loading' && state.phase !== 'damaged') return false;
    if (why) console.warn(why);
    state.finished = true;
    state.setPhase('damaged');
    return true;
  },

  /**
   * The loader's settings: the program is compiled from the page itself,
   * never fetched; a failure to start it is a damaged page, and a later
   * abort the program's fault.
   * @param {{ program: Promise<WebAssembly.Module>, compile: () => void, damaged: (why: string) => boolean,
   *   fault: (text: string) => void }} page
   * @returns {LoaderSettings}
   */
  loaderSettings(page) {
    return {
      instantiateWasm: (imports, receive) => {
        performance.mark('gaikaku-loader');
        page.compile();
        page.program
          .then((compiled) => WebAssembly.instantiate(compiled, imports))
          .then(
            (instance) => {
              performance.mark('gaikaku-instantiated');
              receive(instance);
            },
            (e) => page.damaged(String(e)),
          );
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => page.damaged(String(what)) || page.fault(String(what)),
    };
  },
});
