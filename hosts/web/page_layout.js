// The page's layout: the panel of keys and tools beside the screen or below
// it, whichever leaves the larger screen, and the screen and the text field
// placed in the room it leaves; again whenever the window, its device pixel
// ratio, full screen or the panel changes.
'use strict';

/** @typedef {'beside' | 'below' | 'bare'} PanelPlace */

/** Full screen, in the browsers that prefix it (Safari) and those that do not. */
const PageFullScreen = Object.freeze({
  /** @returns {boolean} whether the page is shown in full screen */
  isOn() {
    const d = /** @type {Document & { webkitFullscreenElement?: Element }} */ (document);
    return Boolean(d.fullscreenElement || d.webkitFullscreenElement);
  },

  /** Enters full screen, or leaves it. */
  toggle() {
    const d = /** @type {any} */ (document);
    const el = /** @type {any} */ (d.documentElement);
    let result;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      result = (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    } else {
      const request = el.requestFullscreen || el.webkitRequestFullscreen;
      if (request) result = request.call(el);
    }
    if (result && result.catch) result.catch(() => {});
  },
});

class PageLayout {
  /**
   * @param {PageState} state
   * @param {PageStats} stats
   * @param {{ body: HTMLElement, panel: HTMLElement, status: HTMLElement, showKeys: HTMLElement,
   *   canvas: HTMLCanvasElement }} elements
   * @param {PageCanvas} screen
   * @param {(box: ScreenBox) => void} onPlaced told where the screen went
   */
  constructor(state, stats, elements, screen, onPlaced) {
    /** @private */
    this.state = state;
    /** @private */
    this.stats = stats;
    /** @private */
    this.elements = elements;
    /** @private */
    this.screen = screen;
    /** @private */
    this.onPlaced = onPlaced;
    /** @private @type {MediaQueryList | null} */
    this.ratioWatch = null;
    /** @private */
    this.watchedRatio = 0;
    /** The layout as a listener, the same function each time so that it can be removed. */
    this.layout = this.layout.bind(this);
  }

  /**
   * Places the panel and the screen: of the panel beside the screen and
   * below it, the one that leaves the larger screen (in a tie, beside on a
   * landscape window, below on a portrait one). In full screen without the
   * keys, the tools give way where they would cost the screen its size
   * (Esc and F11 leave full screen); a message, and はじめから with it,
   * never does.
   */
  layout() {
    const ratio = window.devicePixelRatio || 1;
    this.watchRatio(ratio);
    const { width, height } = PageLayout.viewportSize();
    /** @type {PanelPlace[]} */
    const order = width > height ? ['beside', 'below'] : ['below', 'beside'];
    /** @type {{ where: PanelPlace, room: Room } | null} */
    let best = null;
    for (const where of order) {
      const room = this.placePanel(where, ratio);
      if (!best || room.fit.scale > best.room.fit.scale) best = { where, room };
    }
    best = /** @type {{ where: PanelPlace, room: Room }} */ (best);
    if (PageFullScreen.isOn() && !this.state.keysShown && this.elements.status.hidden) {
      const bare = this.placePanel('bare', ratio);
      if (bare.fit.scale > best.room.fit.scale) best = { where: 'bare', room: bare };
    }
    const { where, room } = best;
    this.placePanel(where, ratio);
    this.place(room, ratio);
  }

  /**
   * The page is shown again, from the back-forward cache above all: its
   * program waits as it was, but the canvas may have lost its pixels
   * (Safari lets them go) and the window its size, so the screen is laid
   * out and drawn again from the program's last frame at once, with no key.
   */
  shownAgain() {
    this.layout();
    this.screen.redraw();
  }

  /**
   * Shows or hides the on-screen keys.
   * @param {boolean} on
   */
  showKeys(on) {
    this.state.keysShown = on;
    this.layout();
  }

  /**
   * @returns {{ width: number, height: number }} the page's size in CSS
   *     pixels: innerWidth and innerHeight round it to whole ones, which at
   *     some device pixel ratios is more than there is
   */
  static viewportSize() {
    const box = document.documentElement.getBoundingClientRect();
    return { width: box.width, height: box.height };
  }

  /**
   * Sets the panel where it goes and returns the room it leaves, in CSS
   * pixels, with the screen's fit in that room.
   * @private
   * @param {PanelPlace} where
   * @param {number} ratio
   * @returns {Room}
   */
  placePanel(where, ratio) {
    const { body, panel, status, showKeys } = this.elements;
    const { keysShown } = this.state;
    body.classList.toggle('beside', where === 'beside');
    body.classList.toggle('below', where === 'below');
    body.classList.toggle('bare', where === 'bare');
    body.classList.toggle('keys-shown', keysShown);
    showKeys.setAttribute('aria-pressed', String(keysShown));
    const { width, height } = PageLayout.viewportSize();
    if (where === 'bare') {
      return { width, height, fit: PageFit.fitting(Math.floor(width * ratio), Math.floor(height * ratio)) };
    }
    // The keys stay on one line, along the panel.
    const statusSize = status.hidden ? 0 : where === 'beside' ? status.offsetHeight : 0;
    const key = PageFit.keySize(where === 'beside' ? height - statusSize : width);
    panel.style.setProperty('--key', `${key}px`);
    panel.style.setProperty('--across', `${Math.max(PageFit.fingerKey, key)}px`);
    const roomWidth = where === 'beside' ? width - panel.offsetWidth : width;
    const roomHeight = where === 'below' ? height - panel.offsetHeight : height;
    const w = Math.max(0, roomWidth);
    const h = Math.max(0, roomHeight);
    return { width: w, height: h, fit: PageFit.fitting(Math.floor(w * ratio), Math.floor(h * ratio)) };
  }

  /**
   * Sizes the canvas for the room's fit and places it in the middle of the room.
   * @private
   * @param {Room} room
   * @param {number} ratio
   */
  place(room, ratio) {
    const { fit } = room;
    const box = PageFit.screenBox(room, ratio);
    this.screen.place(fit, box);
    this.stats.scale = fit.kind === 'shrunk' ? 0 : fit.scale;
    this.stats.fit = fit.kind;
    this.elements.canvas.dataset.scale = String(this.stats.scale);
    this.onPlaced(box);
  }

  /**
   * Browser zoom and a move to another monitor change the device pixel
   * ratio; only zoom also fires resize.
   * @private
   * @param {number} ratio
   */
  watchRatio(ratio) {
    if (!window.matchMedia || ratio === this.watchedRatio) return;
    if (this.ratioWatch) this.ratioWatch.removeEventListener('change', this.layout);
    this.watchedRatio = ratio;
    this.ratioWatch = window.matchMedia(`(resolution: ${ratio}dppx)`);
    this.ratioWatch.addEventListener('change', this.layout);
  }
}
