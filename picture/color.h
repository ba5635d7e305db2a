#pragma once

#include <array>
#include <cstdint>

namespace picture {

// A palette index. The core stores and draws only indices; a host turns them
// into RGB at the very end through kPalette (picture/palette.h expands whole
// frames).
class Color {
 public:
  static constexpr int kCount = 16;

  constexpr Color() = default;
  constexpr explicit Color(int index) : index_(index >= 0 && index < kCount ? index : kInvalid) {}

  // Numbers outside 0..15 make an invalid colour, with which nothing is drawn.
  constexpr bool valid() const { return index_ != kInvalid; }
  constexpr int index() const { return index_; }

  friend constexpr bool operator==(Color a, Color b) { return a.index_ == b.index_; }

 private:
  static constexpr int kInvalid = 255;
  uint8_t index_ = 0;
};

struct Rgb {
  uint8_t r, g, b;
};

// Full-intensity primaries for the eight basic colours read well on a classroom
// projector; the light half is the same hues raised towards white.
inline constexpr std::array<Rgb, Color::kCount> kPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xC0},  // 1 blue
    {0xC0, 0x00, 0x00},  // 2 red
    {0xC0, 0x00, 0xC0},  // 3 magenta
    {0x00, 0xC0, 0x00},  // 4 green
    {0x00, 0xC0, 0xC0},  // 5 cyan
    {0xC0, 0xC0, 0x00},  // 6 yellow
    {0xC8, 0xC8, 0xC8},  // 7 white
    {0x80, 0x80, 0x80},  // 8 grey
    {0x60, 0x80, 0xFF},  // 9 light blue
    {0xFF, 0x60, 0x60},  // 10 light red
    {0xFF, 0x60, 0xFF},  // 11 light magenta
    {0x60, 0xFF, 0x60},  // 12 light green
    {0x60, 0xFF, 0xFF},  // 13 light cyan
    {0xFF, 0xFF, 0x60},  // 14 light yellow
    {0xFF, 0xFF, 0xFF},  // 15 bright white
}};

}  // namespace picture
