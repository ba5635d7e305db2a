#pragma once

#include <cstdint>

namespace picture {

inline constexpr int kGlyphHeight = 16;
inline constexpr int kHalfWidth = 8;
inline constexpr int kFullWidth = 16;

// One glyph of the built-in font: 16 rows, each row's bits from the most
// significant down, 8 or 16 of them.
struct Glyph {
  int width = 0;
  const uint8_t* rows = nullptr;  // 16 bytes when width is 8, 32 when 16

  // Whether the pixel at column x, row y is set; a caller keeps x < width, y < 16.
  bool Pixel(int x, int y) const { return (Row(y) >> (width - 1 - x)) & 1; }

  // The pixels of row y (below 16) as bits, column 0 in bit width - 1.
  uint32_t Row(int y) const {
    if (width == kHalfWidth) return rows[y];
    return uint32_t(rows[2 * y]) << 8 | rows[2 * y + 1];
  }
};

// The glyph of a one-byte code (8 x 16). Unassigned codes give a blank glyph.
Glyph SingleByteGlyph(uint8_t code);

// The glyph of a two-byte code (16 x 16). A pair that is not a character, or
// one the font lacks, gives a blank glyph.
Glyph DoubleByteGlyph(uint8_t lead, uint8_t trail);

}  // namespace picture
