// The class view: the pictures a teacher opened together, one card each,
// drawn and counted by the lesson run on the picture's keys (the program's
// class table entry, in a worker, so that forty pictures never hold up the
// page). A card opens its picture in the lesson; the table downloads as the
// CSV of gaikaku-replay --summary. The lesson beneath waits as it was.
'use strict';

const GaikakuClassView = (() => {
  const view = document.getElementById('class-view');
  const grid = document.getElementById('class-grid');
  const progress = document.getElementById('class-progress');
  const csvButton = document.getElementById('class-csv');
  const backButton = document.getElementById('class-back');
  const returnButton = document.getElementById('class-return');
  const sortButtons = [...view.querySelectorAll('button[data-sort]')];

  // What the tests and the measurements read; nothing here steers the view.
  const stats = { shown: false, total: 0, drawn: 0, refused: 0, fault: null, startedMs: 0, firstMs: 0,
    doneMs: 0 };

  let worker = null;
  let workerUrl = null;
  let cards = [];  // in the order the files came, which the table keeps
  let header = null;
  let sortKey = 'name';
  let most = 0;  // the most bytes of a file the program reads

  // One file's bytes a message, as the worker asks for them: read here,
  // since WebKit lets no worker of a page opened from disk read a file, off
  // this thread all the same, and no more than the program reads.
  async function sendFile(to, index) {
    const card = cards[index];
    let bytes = null;
    try {
      bytes = await card.file.slice(0, most).arrayBuffer();
    } catch (e) {
      bytes = null;  // the card says that the file could not be read
    }
    if (to !== worker) return;  // another class was opened meanwhile
    to.postMessage({ index, name: card.file.name, bytes }, bytes ? [bytes] : []);
  }

  // The worker from the texts the page carries: its script, then the
  // program's loader as a function that starts the program on a Module.
  function workerSource() {
    const script = document.getElementById('summary-worker').textContent;
    // The program's loader as the page ran it, started again in the worker.
    const loader = document.getElementById('loader').textContent;
    return `${script}\nfunction gaikakuStartProgram(Module) {\n${loader}\n}\n`;
  }

  function stopWorker() {
    if (worker) worker.terminate();
    worker = null;
    if (workerUrl) URL.revokeObjectURL(workerUrl);
    workerUrl = null;
  }

  function showProgress() {
    if (stats.fault !== null) {
      progress.textContent = `一覧を作れませんでした（${stats.fault}）。`;
    } else if (stats.drawn < stats.total) {
      progress.textContent = `${stats.drawn} / ${stats.total} 枚を読み込みました`;
    } else {
      const refused = stats.refused > 0 ? `（読めなかったもの ${stats.refused} 枚）` : '';
      progress.textContent = `${stats.total} 枚を読み込みました${refused}`;
    }
    csvButton.disabled = stats.fault !== null || stats.drawn < stats.total;
  }

  function field(parent, className, text) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    parent.appendChild(span);
    return span;
  }

  function makeCard(file, index) {
    const element = document.createElement('button');
    element.className = 'card loading';
    element.dataset.index = String(index);
    // The picture's place; its canvas comes with the picture.
    const frame = document.createElement('span');
    frame.className = 'frame';
    element.appendChild(frame);
    field(element, 'name', file.name).title = file.name;
    const details = document.createElement('span');
    details.className = 'details';
    field(details, 'line', '読み込み中…');
    element.appendChild(details);
    element.setAttribute('aria-label', `${file.name}：読み込み中`);
    const card = { file, index, element, frame, details, result: null, row: null };
    element.addEventListener('click', () => openCard(card));
    return card;
  }

  // A line of a card: a label and its value, the value where tests and
  // eyes find it.
  function labelled(parent, label, value, name) {
    const line = document.createElement('span');
    line.className = 'line';
    const left = field(line, 'label', `${label} `);
    field(left, name, value).dataset.field = name;
    parent.appendChild(line);
    return line;
  }

  function fillCard(card, result, picture) {
    card.result = result;
    const { element, details } = card;
    details.textContent = '';
    element.classList.remove('loading');
    if (!result.figure) {
      element.classList.add('refused');
      element.setAttribute('aria-disabled', 'true');
      field(details, 'refusal', `読めません：${result.refusal}`).dataset.field = 'refusal';
      element.setAttribute('aria-label', `${result.name}：読めません。${result.refusal}`);
      return;
    }
    const closedText = result.closed ? '閉じた' : '閉じていない';
    element.classList.add(result.closed ? 'closed' : 'open');
    field(labelled(details, '辺の数', String(result.sides), 'sides'), 'closed', closedText).dataset.field = 'closed';
    labelled(details, '外角の和', result.sum, 'sum');
    element.title = result.angles ? `外角：${result.angles}` : '外角：なし';
    element.setAttribute('aria-label',
      `${result.name}：辺の数 ${result.sides}、${closedText}、外角の和 ${result.sum}`);
    // The worker shrank the screen; the browser fits it to the card.
    const canvas = document.createElement('canvas');
    canvas.width = result.width;
    canvas.height = result.height;
    if (picture.bitmap) {
      canvas.getContext('bitmaprenderer').transferFromImageBitmap(picture.bitmap);
    } else {
      canvas.getContext('2d', { alpha: false })
        .putImageData(new ImageData(new Uint8ClampedArray(picture.rgba), result.width, result.height), 0, 0);
    }
    card.frame.appendChild(canvas);
  }

  // ---- sorting ----
  const byName = (a, b) => a.file.name.localeCompare(b.file.name, 'ja', { numeric: true }) || a.index - b.index;
  const sorters = {
    name: byName,
    // Closed figures first, then the open ones, then those not read.
    closed: (a, b) => rank(a) - rank(b) || byName(a, b),
    // The smallest sum first; files not read after every figure.
    sum: (a, b) => {
      const x = a.result && a.result.figure ? Number(a.result.sum) : Infinity;
      const y = b.result && b.result.figure ? Number(b.result.sum) : Infinity;
      return (x === y ? 0 : x < y ? -1 : 1) || byName(a, b);
    },
  };
  function rank(card) {
    if (!card.result) return 3;
    if (!card.result.figure) return 2;
    return card.result.closed ? 0 : 1;
  }

  // The drawn cards in the order of key; a card joins the grid when its
  // picture is drawn.
  function sortCards(key) {
    sortKey = key;
    for (const button of sortButtons) button.setAttribute('aria-pressed', String(button.dataset.sort === key));
    const focused = document.activeElement;
    for (const card of cards.filter((c) => c.result).sort(sorters[key])) grid.appendChild(card.element);
    if (focused && grid.contains(focused)) focused.focus({ preventScroll: false });
  }

  // Puts a card just drawn where the order places it among those drawn, so
  // that each card is laid out once, in the task that drew it.
  function place(card) {
    const sorter = sorters[sortKey];
    const after = cards.filter((c) => c.result && c !== card && c.element.parentNode === grid)
      .sort(sorter).find((c) => sorter(card, c) < 0);
    grid.insertBefore(card.element, after ? after.element : null);
    // The first card takes the focus from where the view put it, never from
    // where the teacher moved it meanwhile.
    const focused = document.activeElement;
    if (grid.children.length === 1 && (focused === backButton || focused === document.body)) focusFirst();
  }

  // ---- the worker's messages ----
  function onMessage(event) {
    const message = event.data;
    if (message.fault !== undefined) {
      stats.fault = message.fault;
      stopWorker();
    } else if (message.header !== undefined) {
      header = message.header;
      most = message.most;
    } else if (message.next !== undefined) {
      sendFile(worker, message.next);
      return;
    } else if (message.done) {
      stopWorker();
    } else {
      const card = cards[message.index];
      card.row = message.row;
      fillCard(card, message.card, message);
      stats.drawn++;
      if (!message.card.figure) stats.refused++;
      place(card);
      if (stats.drawn === 1) stats.firstMs = performance.now();
      if (stats.drawn === stats.total) stats.doneMs = performance.now();
    }
    showProgress();
  }

  function startWorker(files) {
    const program = document.getElementById('program');
    try {
      workerUrl = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
      worker = new Worker(workerUrl);
    } catch (e) {
      stats.fault = String(e && e.message ? e.message : e);
      showProgress();
      return;
    }
    worker.onmessage = onMessage;
    worker.onerror = (e) => {
      e.preventDefault();
      stats.fault = e.message || 'worker';
      stopWorker();
      showProgress();
    };
    worker.postMessage({ program: program.textContent.trim(), count: files.length });
  }

  // ---- showing and leaving ----
  function show(files) {
    stopWorker();
    cards = files.map(makeCard);
    grid.textContent = '';
    header = null;
    Object.assign(stats, { shown: true, total: files.length, drawn: 0, refused: 0, fault: null,
      startedMs: performance.now(), firstMs: 0, doneMs: 0 });
    sortCards('name');
    enter();
    showProgress();
    backButton.focus({ preventScroll: true });
    startWorker(files);
  }

  function focusFirst() {
    if (!stats.shown) return;
    const first = grid.firstElementChild || backButton;
    first.focus({ preventScroll: true });
  }

  // The lesson beneath takes no focus and no pointer while the view is
  // shown, so that Tab moves among the view's buttons and cards only.
  function setLessonInert(on) {
    for (const element of document.body.children) {
      if (element !== view && element.tagName !== 'SCRIPT') element.inert = on;
    }
  }

  function enter() {
    GaikakuPage.cover(true);
    setLessonInert(true);
    view.hidden = false;
    returnButton.hidden = true;
    stats.shown = true;
  }

  // Back to the lesson, which goes on as it was left; the cards stay for
  // the button that shows them again.
  function leave() {
    if (view.hidden) return;
    view.hidden = true;
    stats.shown = false;
    returnButton.hidden = cards.length === 0;
    setLessonInert(false);
    GaikakuPage.cover(false);
  }

  // A card's picture full size: opened into the lesson as 画像を開く opens it.
  function openCard(card) {
    if (!card.result || !card.result.figure) return;
    leave();
    GaikakuPage.openFile(card.file);
  }

  function pad(n) {
    return String(n).padStart(2, '0');
  }

  function downloadCsv() {
    if (!header || cards.some((c) => !c.row)) return;
    const blob = new Blob([header, ...cards.map((c) => c.row)], { type: 'text/csv' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    const now = new Date();
    link.href = url;
    link.download = `gaikaku-class-${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-` +
      `${pad(now.getHours())}${pad(now.getMinutes())}${pad(now.getSeconds())}.csv`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The cards in their grid, for the arrow keys: the one count of columns
  // the grid shows now.
  function moveFocus(from, key) {
    const elements = [...grid.children];
    const at = elements.indexOf(from);
    if (at < 0) return false;
    const top = elements[0].offsetTop;
    let columns = elements.findIndex((e) => e.offsetTop !== top);
    if (columns <= 0) columns = elements.length;
    const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns }[key];
    const to = elements[Math.min(elements.length - 1, Math.max(0, at + step))];
    to.focus();
    return true;
  }

  // While the view is shown, the keyboard is the view's: the page's lesson
  // keys (which take Tab, Enter and the arrows) never see it.
  window.addEventListener('keydown', (e) => {
    if (!stats.shown) return;
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      leave();
    } else if (e.key.startsWith('Arrow') && moveFocus(document.activeElement, e.key)) {
      e.preventDefault();
    }
  }, true);

  backButton.addEventListener('click', leave);
  returnButton.addEventListener('click', () => {
    enter();
    focusFirst();
  });
  csvButton.addEventListener('click', downloadCsv);
  for (const button of sortButtons) button.addEventListener('click', () => sortCards(button.dataset.sort));

  return { stats, show, leave };
})();
