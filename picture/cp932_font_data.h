#pragma once

// The layout of the code page and font tables that tools/gen_cp932_font writes
// at build time. Only picture/cp932.cpp, picture/font.cpp and the generator
// itself use this header; everyone else goes through cp932.h and font.h.
//
// The tables are byte strings rather than arrays of structs so that the
// generated file is made of string literals, which compilers read quickly.

#include <cstddef>
#include <cstdint>

#include "picture/cp932_bytes.h"

namespace picture::cp932_data {

// Two-byte codes are stored densely: lead bytes 0x81-0x9F then 0xE0-0xFC,
// each with trail bytes 0x40-0x7E then 0x80-0xFC.
inline constexpr int kLeadCount = kLeadRanges[0].size() + kLeadRanges[1].size();
inline constexpr int kTrailCount = kTrailRanges[0].size() + kTrailRanges[1].size();
inline constexpr int kDoubleByteCount = kLeadCount * kTrailCount;

// A code point is stored as three bytes, most significant first; kNoCodePoint
// marks a code that stands for no character.
inline constexpr int kCodePointSize = 3;
inline constexpr uint32_t kNoCodePoint = 0xFFFFFF;

// Glyph storage: 16 rows of one byte (one-byte codes) or two bytes (two-byte
// codes), the leftmost pixel in the most significant bit.
inline constexpr int kSingleGlyphSize = 16;
inline constexpr int kDoubleGlyphSize = 32;

// A reverse map record: the code point in three bytes, then the code in two,
// both most significant first. Records are sorted by code point.
inline constexpr int kReverseRecordSize = 5;

// The position of a two-byte code in the dense tables, or -1 for a lead or
// trail byte outside code page 932's ranges.
constexpr int DoubleByteIndex(uint8_t lead, uint8_t trail) {
  const int lead_index = IndexInRanges(kLeadRanges, lead);
  const int trail_index = IndexInRanges(kTrailRanges, trail);
  if (lead_index < 0 || trail_index < 0) return -1;
  return lead_index * kTrailCount + trail_index;
}

// Reads a code point stored by the generator at p.
constexpr uint32_t ReadCodePoint(const unsigned char* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// The tables. Each array holds one more byte than its data: the terminating
// NUL of the string literal that defines it.
extern const unsigned char kSingleByteCodePoints[256 * kCodePointSize + 1];
extern const unsigned char kDoubleByteCodePoints[kDoubleByteCount * kCodePointSize + 1];
extern const unsigned char kSingleByteGlyphs[256 * kSingleGlyphSize + 1];
extern const unsigned char kDoubleByteGlyphs[kDoubleByteCount * kDoubleGlyphSize + 1];
extern const std::size_t kReverseMapRecords;
extern const unsigned char kReverseMap[];

}  // namespace picture::cp932_data
