// The class view's worker: runs the lesson on the keys of every file the
// teacher opened, away from the page's thread, and sends back each file's
// row of the class table and the screen at the end of its run as soon as it
// is done. The page makes the worker from this script and a copy of the
// program's loader, which the page wraps as gaikakuStartProgram(Module).
//
// In:  { program: base64 of the WebAssembly as a zlib stream, count: files },
//      then { index, name, bytes (null: unreadable) } for each { next: index } asked for.
// Out: { header: bytes, most: the most bytes of a file worth sending } once; then a few ahead
//      { next: index }, and { index, card, row: bytes, bitmap or rgba: the card's picture } a file;
//      { done: true } at the end; { fault: text } when the program cannot run.
'use strict';

// The texts of SummaryText (summary_exports.cpp).
const kText = { header: 0, row: 1, angles: 2, sum: 3, turns: 4, refusal: 5 };

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// The WebAssembly the page carries, inflated by the browser.
async function inflateProgram(base64) {
  const text = atob(base64);
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) packed[i] = text.charCodeAt(i);
  // Written straight into the stream: WebKit reads no Blob in a worker of a
  // page opened from disk.
  // A zlib stream, whose check sum catches a damaged program.
  const inflater = new DecompressionStream('deflate');
  const writer = inflater.writable.getWriter();
  writer.write(packed);
  writer.close();
  return new Uint8Array(await new Response(inflater.readable).arrayBuffer());
}

// The program started without its main(): only the class table's entry is
// called here.
function startProgram(wasm) {
  return new Promise((resolve, reject) => {
    const program = {
      wasmBinary: wasm,
      noInitialRun: true,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => reject(new Error(String(what))),
    };
    program.onRuntimeInitialized = () => resolve(program);
    gaikakuStartProgram(program);
  });
}

// The bytes of a NUL-ended text of the program, copied out.
function textBytes(program, which) {
  const heap = program.HEAPU8;
  const at = program._SummaryText(which);
  const end = heap.indexOf(0, at);
  return heap.slice(at, end);
}

function summarize(program, name, bytes) {
  const nameBytes = encoder.encode(name);
  const size = nameBytes.length + (bytes ? bytes.length : 0);
  const at = program._SummaryBuffer(size);
  // The heap may have grown in that call: its view is taken after it.
  program.HEAPU8.set(nameBytes, at);
  if (bytes) program.HEAPU8.set(bytes, at + nameBytes.length);
  const figure = program._SummaryRun(nameBytes.length, bytes ? bytes.length : 0, bytes ? 1 : 0) === 1;
  const text = (which) => decoder.decode(textBytes(program, which));
  const card = {
    name,
    figure,
    sides: program._SummarySides(),
    closed: program._SummaryClosed() === 1,
    angles: text(kText.angles),
    sum: text(kText.sum),
    turns: text(kText.turns),
    refusal: text(kText.refusal),
    width: program._SummaryCardWidth(),
    height: program._SummaryCardHeight(),
  };
  const screenAt = program._SummaryScreen();
  const rgba = program.HEAPU8.slice(screenAt, screenAt + card.width * card.height * 4);
  return { card, row: textBytes(program, kText.row), rgba };
}

// The files come one a message, read by the page (for the same reason as
// above), each asked for a few ahead of the one the lesson runs on, so that
// reading the next ones and the page's drawing of the last overlap the run.
const kReadAhead = 4;
let program = null;
let count = 0;
let asked = 0;
let next = 0;  // the file the lesson runs on next
const arrived = new Map();  // index: { name, bytes }
let running = false;

function fault(e) {
  self.postMessage({ fault: String(e && e.message ? e.message : e) });
  self.close();
}

function askAhead() {
  while (asked < count && asked < next + kReadAhead) self.postMessage({ next: asked++ });
}

// The card's picture as an ImageBitmap, which the page shows without
// copying it on its own thread; the pixels themselves where there is none.
async function cardPicture(result) {
  const { width, height } = result.card;
  if (typeof createImageBitmap === 'function' && typeof ImageData === 'function') {
    const bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(result.rgba.buffer), width, height));
    return { message: { bitmap }, transfer: [bitmap] };
  }
  return { message: { rgba: result.rgba.buffer }, transfer: [result.rgba.buffer] };
}

// Runs the lesson on the files in their order, as their bytes arrive.
async function runFiles() {
  if (running) return;
  running = true;
  while (arrived.has(next)) {
    const { name, bytes } = arrived.get(next);
    arrived.delete(next);
    let result;
    let picture;
    try {
      result = summarize(program, name, bytes);
      picture = await cardPicture(result);
    } catch (e) {
      fault(e);
      return;
    }
    self.postMessage({ index: next, card: result.card, row: result.row, ...picture.message }, picture.transfer);
    next++;
    askAhead();
  }
  running = false;
  if (next >= count) self.postMessage({ done: true });
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.program !== undefined) {
    count = message.count;
    try {
      program = await startProgram(await inflateProgram(message.program));
    } catch (e) {
      fault(e);
      return;
    }
    self.postMessage({ header: textBytes(program, kText.header), most: program._SummaryMostBytes() });
    if (count === 0) self.postMessage({ done: true });
    askAhead();
    return;
  }
  const { index, name, bytes } = message;
  arrived.set(index, { name, bytes: bytes ? new Uint8Array(bytes) : null });
  runFiles();
};
