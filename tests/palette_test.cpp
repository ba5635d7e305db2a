#include "screen/palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace screen {
namespace {

TEST(Palette, ArgbExpansionWritesItsRectangleAndNothingElse) {
  Bitmap frame(5, 4);
  frame.Fill(Color(9));
  frame.SetPixel({2, 1}, Color(2));
  frame.SetPixel({3, 2}, Color(15));
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> out(5 * 4, kUntouched);
  const Rect rect{1, 1, 3, 2};
  ExpandArgb(frame, rect, out.data());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= rect.x && x < rect.right() && y >= rect.y && y < rect.bottom();
      const uint32_t want = inside ? kArgbPalette[std::size_t(frame.GetPixel({x, y}).index())] : kUntouched;
      EXPECT_EQ(out[std::size_t(y * 5 + x)], want) << x << "," << y;
    }
  }
  EXPECT_EQ(out[1 * 5 + 2], 0xFFC00000u);  // red, opaque
}

TEST(Palette, WindowAndPicturesShowTheSameColours) {
  // One pixel of every colour: the ARGB the window shows and the RGB a
  // picture file holds must be the same colour, channel by channel.
  Bitmap strip(Color::kCount, 1);
  for (int i = 0; i < Color::kCount; ++i) strip.SetPixel({i, 0}, Color(i));
  std::vector<uint32_t> argb(Color::kCount);
  ExpandArgb(strip, {0, 0, Color::kCount, 1}, argb.data());
  const std::vector<uint8_t> rgb = ExpandRgb(strip);
  ASSERT_EQ(rgb.size(), std::size_t(3 * Color::kCount));
  for (std::size_t i = 0; i < argb.size(); ++i) {
    EXPECT_EQ(argb[i] >> 24, 0xFFu) << i;
    EXPECT_EQ(argb[i] >> 16 & 0xFF, rgb[3 * i]) << i;
    EXPECT_EQ(argb[i] >> 8 & 0xFF, rgb[3 * i + 1]) << i;
    EXPECT_EQ(argb[i] & 0xFF, rgb[3 * i + 2]) << i;
  }
  // And the colours are distinct: no entry was lost to a wrong index.
  for (std::size_t i = 0; i < argb.size(); ++i) {
    for (std::size_t j = i + 1; j < argb.size(); ++j) EXPECT_NE(argb[i], argb[j]) << i << " " << j;
  }
}

}  // namespace
}  // namespace screen
