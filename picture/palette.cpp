#include "picture/palette.h"

#include <algorithm>

namespace picture {

std::vector<uint8_t> ExpandRgb(const Bitmap& picture) {
  const std::vector<uint8_t>& indices = picture.indices();
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Anything past the palette is black, as in the window.
    const Rgb c = indices[i] < kPalette.size() ? kPalette[indices[i]] : Rgb{0, 0, 0};
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

namespace {

constexpr int kFull = 255;
constexpr int kLumaScale = 1000;

// A grey, white or black: all three channels alike.
constexpr bool IsNeutral(Rgb c) { return c.r == c.g && c.g == c.b; }

// The ink of one colour of the screen.
Rgb InkOf(Rgb c) {
  // A neutral colour is turned round, black to white and white to black, so
  // that the screen's background costs no ink and its white lines print
  // dark; a grey, turned round, is still held to the bound.
  if (IsNeutral(c)) {
    const int turned = kFull - c.r;
    const auto v = uint8_t(c.r == 0 ? turned : std::min(turned, kInkLuminance));
    return {v, v, v};
  }
  const int luma = LumaTimes1000(c);
  const int most = kInkLuminance * kLumaScale;
  if (luma <= most) return c;
  // Every channel scaled alike keeps the hue and its saturation; rounding
  // down keeps the result within the bound.
  const auto scaled = [&](uint8_t channel) { return uint8_t(std::min(kFull, int(channel) * most / luma)); };
  return {scaled(c.r), scaled(c.g), scaled(c.b)};
}

}  // namespace

std::array<Rgb, Color::kCount> InkPalette() {
  std::array<Rgb, Color::kCount> ink{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) ink[i] = InkOf(kPalette[i]);
  return ink;
}

}  // namespace picture
