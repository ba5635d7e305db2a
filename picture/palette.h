#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/bitmap.h"
#include "picture/color.h"

namespace picture {

// The whole picture as RGB, three bytes a pixel, row by row.
std::vector<uint8_t> ExpandRgb(const Bitmap& picture);

// The palette for paper, entry for entry: ink is saved where the screen is
// dark, so the screen's black is the paper's white and its greys and whites
// are turned round (bright white prints black); every other colour is at
// most kInkLuminance bright, a hued one keeping its hue, so that a line of
// any colour reads on white paper.
std::array<Rgb, Color::kCount> InkPalette();

// The brightest an ink colour may be (Rec. 601 luma, 0-255), whatever the
// screen's colour: yellow and light cyan on paper are no darker than this.
inline constexpr int kInkLuminance = 80;

// A colour's Rec. 601 luma, times 1000, in whole numbers so that every
// compiler darkens a colour to the same bytes.
constexpr int LumaTimes1000(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

}  // namespace picture
