// Inflates a raw deflate stream (RFC 1951) of a known size: the page carries
// its program compressed, and unpacks it here before the first frame rather
// than relying on a browser's DecompressionStream, which older tablets lack.
'use strict';

const gaikakuInflateRaw = (() => {
  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258];
  const kLengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  const kDistanceBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const kDistanceExtra = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12,
    13, 13];
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  // A decoding table of a canonical Huffman code: indexed by the next bits of
  // the stream (first bit lowest), each entry the symbol and its length.
  function makeTable(lengths) {
    let longest = 0;
    for (const length of lengths) longest = Math.max(longest, length);
    const count = new Array(16).fill(0);
    for (const length of lengths) count[length]++;
    count[0] = 0;
    const next = new Array(16).fill(0);
    for (let length = 1, code = 0; length < 16; length++) {
      code = (code + count[length - 1]) << 1;
      next[length] = code;
    }
    const entries = new Int32Array(1 << longest);
    lengths.forEach((length, symbol) => {
      if (length === 0) return;
      const code = next[length]++;
      let reversed = 0;
      for (let i = 0; i < length; i++) reversed |= ((code >> i) & 1) << (length - 1 - i);
      for (let k = reversed; k < entries.length; k += 1 << length) entries[k] = (symbol << 4) | length;
    });
    return { entries, longest };
  }

  const fixedLengths = [];
  for (let s = 0; s < 288; s++) fixedLengths.push(s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
  const fixedLiterals = makeTable(fixedLengths);
  const fixedDistances = makeTable(new Array(30).fill(5));

  return function inflateRaw(input, size) {
    const out = new Uint8Array(size);
    let written = 0;
    let pos = 0;
    let bits = 0;
    let held = 0;
    const need = (n) => {
      while (held < n) {
        bits |= (input[pos++] | 0) << held;
        held += 8;
      }
    };
    const take = (n) => {
      need(n);
      const v = bits & ((1 << n) - 1);
      bits >>>= n;
      held -= n;
      return v;
    };
    const decode = (table) => {
      need(table.longest);
      const entry = table.entries[bits & ((1 << table.longest) - 1)];
      const length = entry & 15;
      if (length === 0) throw new Error('inflate: bad code');
      bits >>>= length;
      held -= length;
      return entry >> 4;
    };

    let last = 0;
    do {
      last = take(1);
      const type = take(2);
      if (type === 0) {
        take(held & 7);
        const length = take(16);
        take(16);
        for (let i = 0; i < length; i++) out[written++] = take(8);
        continue;
      }
      let literals = fixedLiterals;
      let distances = fixedDistances;
      if (type === 2) {
        const literalCount = take(5) + 257;
        const distanceCount = take(5) + 1;
        const codeLengthCount = take(4) + 4;
        const codeLengths = new Array(19).fill(0);
        for (let i = 0; i < codeLengthCount; i++) codeLengths[kCodeLengthOrder[i]] = take(3);
        const codeLengthTable = makeTable(codeLengths);
        const lengths = new Array(literalCount + distanceCount).fill(0);
        for (let i = 0; i < lengths.length;) {
          const symbol = decode(codeLengthTable);
          if (symbol < 16) {
            lengths[i++] = symbol;
          } else if (symbol === 16) {
            const previous = lengths[i - 1];
            for (let r = 3 + take(2); r > 0; r--) lengths[i++] = previous;
          } else {
            i += symbol === 17 ? 3 + take(3) : 11 + take(7);
          }
        }
        literals = makeTable(lengths.slice(0, literalCount));
        distances = makeTable(lengths.slice(literalCount));
      } else if (type !== 1) {
        throw new Error('inflate: bad block type');
      }
      for (;;) {
        const symbol = decode(literals);
        if (symbol < 256) {
          out[written++] = symbol;
        } else if (symbol === 256) {
          break;
        } else {
          const l = symbol - 257;
          const length = kLengthBase[l] + take(kLengthExtra[l]);
          const d = decode(distances);
          const distance = kDistanceBase[d] + take(kDistanceExtra[d]);
          for (let k = 0; k < length; k++, written++) out[written] = out[written - distance];
        }
      }
    } while (!last);
    if (written !== size) throw new Error('inflate: ' + written + ' bytes instead of ' + size);
    return out;
  };
})();
