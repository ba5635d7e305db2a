#pragma once

#include <cstdint>

// The byte ranges of code page 932's two-byte characters, written down once
// for the converters, the font tables, the text layer and the generator that
// builds the tables. Nothing here depends on anything else, so the generator
// can use it before the tables exist.

namespace picture {

// A range of byte values, both ends included.
struct ByteRange {
  uint8_t first;
  uint8_t last;

  constexpr bool Holds(uint8_t b) const { return b >= first && b <= last; }
  constexpr int size() const { return last - first + 1; }
};

// The bytes that start a two-byte character, and the bytes that may follow
// one, each in two ranges.
inline constexpr ByteRange kLeadRanges[2] = {{0x81, 0x9F}, {0xE0, 0xFC}};
inline constexpr ByteRange kTrailRanges[2] = {{0x40, 0x7E}, {0x80, 0xFC}};

// True for the first byte of a two-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(uint8_t b) { return kLeadRanges[0].Holds(b) || kLeadRanges[1].Holds(b); }

// True for a byte that may follow a lead byte (0x40-0x7E, 0x80-0xFC).
constexpr bool IsTrailByte(uint8_t b) { return kTrailRanges[0].Holds(b) || kTrailRanges[1].Holds(b); }

// The position of b among the bytes of the two ranges (the first range's
// bytes first), or -1 for a byte in neither.
constexpr int IndexInRanges(const ByteRange (&ranges)[2], uint8_t b) {
  if (ranges[0].Holds(b)) return b - ranges[0].first;
  if (ranges[1].Holds(b)) return ranges[0].size() + (b - ranges[1].first);
  return -1;
}

}  // namespace picture
