#include "picture/palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace picture {
namespace {

TEST(Palette, PicturesHoldEveryColourOfThePalette) {
  // One pixel of every colour: the RGB a picture file holds is the palette's
  // colour, channel by channel, and no two colours come out alike.
  Bitmap strip(Color::kCount, 1);
  for (int i = 0; i < Color::kCount; ++i) strip.SetPixel({i, 0}, Color(i));
  const std::vector<uint8_t> rgb = ExpandRgb(strip);
  ASSERT_EQ(rgb.size(), std::size_t(3 * Color::kCount));
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    EXPECT_EQ(rgb[3 * i], kPalette[i].r) << i;
    EXPECT_EQ(rgb[3 * i + 1], kPalette[i].g) << i;
    EXPECT_EQ(rgb[3 * i + 2], kPalette[i].b) << i;
    for (std::size_t j = i + 1; j < kPalette.size(); ++j) {
      EXPECT_FALSE(rgb[3 * i] == rgb[3 * j] && rgb[3 * i + 1] == rgb[3 * j + 1] && rgb[3 * i + 2] == rgb[3 * j + 2])
          << i << " " << j;
    }
  }
  EXPECT_EQ(rgb[3 * 2], 0xC0);  // red
}

}  // namespace
}  // namespace picture
