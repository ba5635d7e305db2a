// The class view's worker: runs the lesson on the keys of every file the
// teacher opened, away from the page's thread, and sends back each file's
// row of the class table and the screen at the end of its run as soon as it
// is done. The page makes the worker from this script and a copy of the
// program's loader, which the page wraps as gaikakuStartProgram(Module).
//
// In:  { program: base64 of the deflated WebAssembly, size: its size inflated, count: files },
//      then { index, file } for each { next: index } the worker sends.
// Out: { header: bytes } once, then { next } and { index, card, row: bytes, rgba: the card's picture } a file, then
//      { done: true }; { fault: text } when the program cannot run.
'use strict';

// The texts of SummaryText (summary_exports.cpp).
const kText = { header: 0, row: 1, angles: 2, sum: 3, turns: 4, refusal: 5 };

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// The WebAssembly the page carries, inflated by the browser.
async function inflateProgram(base64, size) {
  const text = atob(base64);
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) packed[i] = text.charCodeAt(i);
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const wasm = new Uint8Array(await new Response(stream).arrayBuffer());
  if (wasm.length !== size) throw new Error(`the program is ${wasm.length} bytes, not ${size}`);
  return wasm;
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

async function summarize(program, file) {
  const name = encoder.encode(file.name);
  let bytes = null;
  try {
    // No more than the largest picture and a byte: a longer file is refused
    // without being read whole.
    bytes = new Uint8Array(await file.slice(0, program._SummaryMostBytes()).arrayBuffer());
  } catch (e) {
    bytes = null;  // the row says that the file could not be read
  }
  const size = name.length + (bytes ? bytes.length : 0);
  const at = program._SummaryBuffer(size);
  // The heap may have grown in that call: its view is taken after it.
  program.HEAPU8.set(name, at);
  if (bytes) program.HEAPU8.set(bytes, at + name.length);
  const figure = program._SummaryRun(name.length, bytes ? bytes.length : 0, bytes ? 1 : 0) === 1;
  const text = (which) => decoder.decode(textBytes(program, which));
  const card = {
    name: file.name,
    figure,
    sides: program._SummarySides(),
    closed: program._SummaryClosed() === 1,
    angles: text(kText.angles),
    sum: text(kText.sum),
    turns: text(kText.turns),
    refusal: text(kText.refusal),
  };
  card.width = program._SummaryCardWidth();
  card.height = program._SummaryCardHeight();
  const screenAt = program._SummaryScreen();
  const rgba = program.HEAPU8.slice(screenAt, screenAt + card.width * card.height * 4);
  return { card, row: textBytes(program, kText.row), rgba };
}

// The files come one a message, each asked for when the one before is done.
let program = null;
let count = 0;

function fault(e) {
  self.postMessage({ fault: String(e && e.message ? e.message : e) });
  self.close();
}

function askFor(index) {
  if (index < count) self.postMessage({ next: index });
  else self.postMessage({ done: true });
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.program !== undefined) {
    count = message.count;
    try {
      program = await startProgram(await inflateProgram(message.program, message.size));
    } catch (e) {
      fault(e);
      return;
    }
    self.postMessage({ header: textBytes(program, kText.header) });
    askFor(0);
    return;
  }
  let result;
  try {
    result = await summarize(program, message.file);
  } catch (e) {
    fault(e);
    return;
  }
  self.postMessage({ index: message.index, card: result.card, row: result.row, rgba: result.rgba.buffer },
    [result.rgba.buffer]);
  askFor(message.index + 1);
};
