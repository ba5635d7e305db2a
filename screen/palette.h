#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "screen/bitmap.h"
#include "screen/color.h"
#include "screen/geometry.h"

namespace screen {

// The palette as opaque 0xAARRGGBB pixels, one for every byte value so that
// a lookup needs no range check: anything past the sixteen colours is black.
inline constexpr std::array<uint32_t, 256> kArgbPalette = [] {
  std::array<uint32_t, 256> argb{};
  argb.fill(0xFF000000u);
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    argb[i] = 0xFF000000u | uint32_t(kPalette[i].r) << 16 | uint32_t(kPalette[i].g) << 8 | uint32_t(kPalette[i].b);
  }
  return argb;
}();

// Writes the pixels of rect (which lies on the frame) as ARGB into out, a
// buffer of frame.width() by frame.height() pixels laid out row by row like
// the frame; the rest of out is left alone.
void ExpandArgb(const Bitmap& frame, Rect rect, uint32_t* out);

// The whole picture as RGB, three bytes a pixel, row by row.
std::vector<uint8_t> ExpandRgb(const Bitmap& picture);

}  // namespace screen
