#include "picture/palette.h"

#include <gtest/gtest.h>

#include <array>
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

// Whether two colours are the same three bytes.
bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(InkPalette, TurnsTheNeutralColoursRoundAndKeepsDarkColoursAsTheyAre) {
  const std::array<Rgb, Color::kCount> ink = InkPalette();
  struct Case {
    int index;
    Rgb expected;
    const char* why;
  };
  const Case cases[] = {
      {0, {0xFF, 0xFF, 0xFF}, "the screen's black is the paper"},
      {15, {0x00, 0x00, 0x00}, "bright white lines print black"},
      {7, {0x37, 0x37, 0x37}, "white prints nearly black"},
      {8, {0x50, 0x50, 0x50}, "grey turned round, held to the bound"},
      {1, {0x00, 0x00, 0xC0}, "blue is dark enough already"},
      {2, {0xC0, 0x00, 0x00}, "red is dark enough already"},
      {6, {0x5A, 0x5A, 0x00}, "yellow darkened to the bound"},
      {14, {0x56, 0x56, 0x20}, "light yellow darkened to the bound"},
  };
  for (const Case& c : cases) {
    const Rgb got = ink[std::size_t(c.index)];
    EXPECT_TRUE(Same(got, c.expected)) << c.index << ": " << c.why << " (" << int(got.r) << " " << int(got.g) << " "
                                       << int(got.b) << ")";
  }
}

TEST(InkPalette, EveryColourReadsOnPaperInItsOwnHueAndNoTwoAlike) {
  const std::array<Rgb, Color::kCount> ink = InkPalette();
  for (std::size_t i = 1; i < kPalette.size(); ++i) {
    const Rgb screen = kPalette[i];
    const Rgb paper = ink[i];
    EXPECT_LE(LumaTimes1000(paper), kInkLuminance * 1000) << i << " is too light for paper";
    // The same hue: the channels in the same order of size, and a channel
    // the screen lacks, the ink lacks.
    const uint8_t Rgb::*channels[] = {&Rgb::r, &Rgb::g, &Rgb::b};
    for (const auto a : channels) {
      for (const auto b : channels) {
        if (screen.*a >= screen.*b) {
          EXPECT_GE(paper.*a, paper.*b) << i;
        }
      }
      if (screen.*a == 0) {
        EXPECT_EQ(paper.*a, 0) << i;
      }
    }
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Same(paper, ink[j])) << i << " prints as " << j;
  }
}

}  // namespace
}  // namespace picture
