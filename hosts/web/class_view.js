// The class view: the pictures a teacher opened together, one card each,
// drawn and counted by the lesson run on the picture's keys (the program's
// class table entry, in a worker, so that forty pictures never hold up the
// page). A chart above them counts the class, and its bars choose the cards
// shown. A card opens its picture in the lesson; the table downloads as the
// CSV of gaikaku-replay --summary, and the class prints. The lesson beneath
// waits as it was.
'use strict';

/** What the tests and the measurements read; nothing here steers the view. */
class ClassStats {
  constructor() {
    this.shown = false;
    this.total = 0;
    this.drawn = 0;
    this.refused = 0;
    /** @type {string | null} */
    this.fault = null;
    this.startedMs = 0;
    this.firstMs = 0;
    this.doneMs = 0;
  }
}

class ClassView {
  /**
   * @param {{ cover: (on: boolean) => void, openFile: (file: File) => void }} lesson the lesson beneath
   */
  constructor(lesson) {
    /** @private */
    this.lesson = lesson;
    /** @private */
    this.view = /** @type {HTMLElement} */ (document.getElementById('class-view'));
    /** @private */
    this.grid = /** @type {HTMLElement} */ (document.getElementById('class-grid'));
    /** @private */
    this.progress = /** @type {HTMLElement} */ (document.getElementById('class-progress'));
    /** @private */
    this.csvButton = /** @type {HTMLButtonElement} */ (document.getElementById('class-csv'));
    /** @private */
    this.backButton = /** @type {HTMLButtonElement} */ (document.getElementById('class-back'));
    /** @private */
    this.returnButton = /** @type {HTMLButtonElement} */ (document.getElementById('class-return'));
    /** @private */
    this.sortButtons = /** @type {HTMLButtonElement[]} */ ([...this.view.querySelectorAll('button[data-sort]')]);
    /** @private */
    this.printButton = /** @type {HTMLButtonElement} */ (document.getElementById('class-print'));
    /** @private */
    this.chart = new ChartView((key) => ClassCards.showOnly(this.cards, key));
    this.stats = new ClassStats();
    /** @private @type {ClassWorker | null} */
    this.worker = null;
    /** @private @type {ClassCard[]} In the order the files came, which the table keeps. */
    this.cards = [];
    /** @private @type {Uint8Array<ArrayBuffer> | null} The table's first bytes. */
    this.header = null;
    /** @private @type {CardOrder} */
    this.order = 'name';
    this.attach();
  }

  /**
   * Shows the cards of files, read from the start.
   * @param {File[]} files
   * @param {Array<Uint8Array | null>} [read] the bytes of the files read whole already, or null
   */
  show(files, read = []) {
    if (this.worker) this.worker.stop();
    this.cards = files.map((file, index) => ClassCards.make(file, index, (card) => this.openCard(card)));
    for (const [index, bytes] of read.entries()) this.cards[index].bytes = bytes;
    this.grid.textContent = '';
    this.header = null;
    Object.assign(this.stats, {
      shown: true,
      total: files.length,
      drawn: 0,
      refused: 0,
      fault: null,
      startedMs: performance.now(),
      firstMs: 0,
      doneMs: 0,
    });
    this.sortCards('name');
    this.chart.update([], { fresh: true });
    this.enter();
    this.showProgress();
    this.backButton.focus({ preventScroll: true });
    this.worker = new ClassWorker(
      files.length,
      (message) => this.onMessage(message),
      (fault) => this.failed(fault),
    );
  }

  /** Back to the lesson, which goes on as it was left; the cards stay for the button that shows them again. */
  leave() {
    if (this.view.hidden) return;
    this.view.hidden = true;
    this.stats.shown = false;
    this.returnButton.hidden = this.cards.length === 0;
    this.setLessonInert(false);
    this.lesson.cover(false);
  }

  /**
   * @private
   * @param {WorkerMessage} message
   */
  onMessage(message) {
    const worker = /** @type {ClassWorker} */ (this.worker);
    if (message.fault !== undefined) {
      worker.stop();
      this.failed(message.fault);
      return;
    } else if (message.header !== undefined) {
      this.header = message.header;
      worker.most = Number(message.most);
    } else if (message.next !== undefined) {
      const card = this.cards[message.next];
      worker.send(message.next, card.file, card.bytes);
      card.bytes = null; // the worker has them now
      return;
    } else if (message.done) {
      worker.stop();
    } else {
      this.cardDrawn(message);
    }
    this.showProgress();
  }

  /**
   * @private
   * @param {WorkerMessage} message a file's result
   */
  cardDrawn(message) {
    const { stats } = this;
    const card = this.cards[Number(message.index)];
    const result = /** @type {CardResult} */ (message.card);
    card.row = message.row || null;
    card.ink = message.ink || null;
    ClassCards.fill(card, result, message);
    ClassCards.showOnly([card], this.chart.chosen);
    stats.drawn++;
    if (!result.figure) stats.refused++;
    this.place(card);
    this.chart.update(this.cards.flatMap((c) => (c.result ? [c.result] : [])));
    if (stats.drawn === 1) stats.firstMs = performance.now();
    if (stats.drawn === stats.total) stats.doneMs = performance.now();
  }

  /**
   * The program could not go on: the teacher is told so, the console why.
   * @private
   * @param {string} fault the browser's words
   */
  failed(fault) {
    console.error(`class view: ${fault}`);
    this.stats.fault = fault;
    this.showProgress();
  }

  /** @private */
  showProgress() {
    this.progress.textContent = ClassOrder.progressText(this.stats);
    this.csvButton.disabled = this.printButton.disabled = !ClassOrder.tableReady(this.stats);
  }

  /**
   * The drawn cards in an order; a card joins the grid when its picture is drawn.
   * @private
   * @param {CardOrder} order
   */
  sortCards(order) {
    this.order = order;
    for (const button of this.sortButtons) button.setAttribute('aria-pressed', String(button.dataset.sort === order));
    const focused = /** @type {HTMLElement | null} */ (document.activeElement);
    const drawn = this.cards.filter((c) => c.result).sort(ClassOrder.sorter(order));
    for (const card of drawn) this.grid.appendChild(card.element);
    if (focused && this.grid.contains(focused)) focused.focus({ preventScroll: false });
  }

  /**
   * Puts a card just drawn where the order places it among those drawn, so
   * that each card is laid out once, in the task that drew it.
   * @private
   * @param {ClassCard} card
   */
  place(card) {
    const { grid } = this;
    const shown = this.cards.filter((c) => c.result && c.element.parentNode === grid);
    const before = ClassOrder.placeBefore(card, shown, this.order);
    grid.insertBefore(card.element, before ? before.element : null);
    // The first card takes the focus from where the view put it, never from
    // where the teacher moved it meanwhile.
    const focused = document.activeElement;
    if (grid.children.length === 1 && (focused === this.backButton || focused === document.body)) this.focusFirst();
  }

  /** @private */
  focusFirst() {
    if (!this.stats.shown) return;
    const first = /** @type {HTMLElement} */ (this.grid.firstElementChild || this.backButton);
    first.focus({ preventScroll: true });
  }

  /** @private */
  enter() {
    this.lesson.cover(true);
    this.setLessonInert(true);
    this.view.hidden = false;
    this.returnButton.hidden = true;
    this.stats.shown = true;
  }

  /**
   * The lesson beneath takes no focus and no pointer while the view is
   * shown, so that Tab moves among the view's buttons and cards only.
   * @private
   * @param {boolean} on
   */
  setLessonInert(on) {
    for (const element of document.body.children) {
      if (element !== this.view && element.tagName !== 'SCRIPT') /** @type {HTMLElement} */ (element).inert = on;
    }
  }

  /**
   * A card's picture full size: opened into the lesson as 画像を開く opens it.
   * @private
   * @param {ClassCard} card
   */
  openCard(card) {
    if (!card.result || !card.result.figure) return;
    this.leave();
    this.lesson.openFile(card.file);
  }

  /** @private */
  downloadCsv() {
    const { header, cards } = this;
    if (!header || cards.some((c) => !c.row)) return;
    const rows = cards.map((c) => /** @type {Uint8Array<ArrayBuffer>} */ (c.row));
    const name = PageDownload.name('gaikaku-class', new Date(), 'csv');
    PageDownload.save(new Blob([header, ...rows], { type: 'text/csv' }), name);
  }

  /**
   * The cards in their grid, for the arrow keys: the one count of columns
   * the grid shows now.
   * @private
   * @param {Element | null} from
   * @param {string} key
   * @returns {boolean} whether the focus was on a card
   */
  moveFocus(from, key) {
    const elements = /** @type {HTMLElement[]} */ ([...this.grid.children]).filter((e) => !e.hidden);
    const at = elements.indexOf(/** @type {HTMLElement} */ (from));
    if (at < 0) return false;
    const columns = ClassOrder.columnsOf(elements.map((e) => e.offsetTop));
    elements[ClassOrder.moveTo(at, key, columns, elements.length)].focus();
    return true;
  }

  /**
   * While the view is shown, the keyboard is the view's: the page's lesson
   * keys (which take Tab, Enter and the arrows) never see it.
   * @private
   * @param {KeyboardEvent} e
   */
  onKey(e) {
    if (!this.stats.shown) return;
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      this.leave();
    } else if (e.key.startsWith('Arrow') && this.moveFocus(document.activeElement, e.key)) {
      e.preventDefault();
    }
  }

  /** @private */
  attach() {
    window.addEventListener('keydown', (e) => this.onKey(e), true);
    this.backButton.addEventListener('click', () => this.leave());
    this.returnButton.addEventListener('click', () => {
      this.enter();
      this.focusFirst();
    });
    this.csvButton.addEventListener('click', () => this.downloadCsv());
    ClassPrint.attach(this.printButton, this.chart, () => (this.stats.shown ? this.cards : null));
    for (const button of this.sortButtons) {
      button.addEventListener('click', () => this.sortCards(/** @type {CardOrder} */ (button.dataset.sort)));
    }
  }
}
