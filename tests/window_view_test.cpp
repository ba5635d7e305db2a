#include "hosts/window/view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "picture/color.h"

namespace window {
namespace {

using picture::Bitmap;
using picture::Color;
using picture::Rect;

TEST(FittingScale, IsTheLargestWholeScaleThatFitsWithTheFrame) {
  struct Case {
    int width, height, frame_width, frame_height, expected;
  };
  const Case cases[] = {
      {1920, 1080, 16, 64, 2},                                              // a full HD projector: 1280 x 800
      {1280, 1024, 16, 64, 1},                                              // 800 + 64 would fit, 1280 + 16 would not
      {1296, 864, 16, 64, 2},                                               // the frame fits exactly
      {1296, 863, 16, 64, 1},                                               // a pixel short
      {3840, 2160, 0, 0, 5},   {640, 400, 0, 0, 1}, {600, 300, 16, 64, 1},  // never below 1
      {2000, 2000, 10, 30, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.width, c.height, c.frame_width, c.frame_height), c.expected)
        << c.width << "x" << c.height << " with a frame of " << c.frame_width << "x" << c.frame_height;
  }
}

TEST(View, CentresTheScreenAtAWholeScaleOrShrinksItToFit) {
  struct Case {
    int width, height, scale;
    Rect area;
  };
  const Case cases[] = {
      {640, 400, 1, {0, 0, 640, 400}},        {1280, 800, 2, {0, 0, 1280, 800}},
      {1920, 1080, 2, {320, 140, 1280, 800}},                                   // full screen on full HD
      {1279, 800, 1, {319, 200, 640, 400}},                                     // odd borders: the extra pixel right
      {3840, 2160, 5, {320, 80, 3200, 2000}}, {320, 200, 0, {0, 0, 320, 200}},  // half the screen
      {320, 400, 0, {0, 100, 320, 200}},                                        // too narrow: bands above and below
      {600, 100, 0, {220, 0, 160, 100}},                                        // too low: bands left and right
      {639, 1000, 0, {0, 300, 639, 399}},
  };
  for (const Case& c : cases) {
    const View view = View::For(c.width, c.height);
    EXPECT_EQ(view.scale(), c.scale) << c.width << "x" << c.height;
    EXPECT_EQ(view.area(), c.area) << c.width << "x" << c.height;
  }
}

TEST(View, GivesTheWindowPixelsOfScreenPixels) {
  struct Case {
    int width, height;
    Rect screen_rect, expected;
  };
  const Case cases[] = {
      {1920, 1080, {10, 20, 3, 4}, {340, 180, 6, 8}},
      {1920, 1080, {-5, 390, 20, 50}, {320, 920, 30, 20}},  // only what lies on the screen
      {640, 400, {639, 399, 1, 1}, {639, 399, 1, 1}},
      {320, 200, {1, 1, 1, 1}, {0, 0, 1, 1}},  // two screen pixels a window pixel
      {320, 200, {2, 2, 2, 2}, {1, 1, 1, 1}},
      {320, 200, {3, 3, 1, 1}, {1, 1, 1, 1}},
      {480, 300, {1, 0, 1, 1}, {0, 0, 2, 1}},  // a screen pixel between two window pixels
      {1280, 800, {700, 10, 5, 5}, {}},        // off the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(View::For(c.width, c.height).WindowRect(c.screen_rect), c.expected)
        << c.width << "x" << c.height << " at " << c.screen_rect.x << "," << c.screen_rect.y;
  }
}

TEST(PixelFormat, EncodesThePaletteInTheChannelsOfTheFormat) {
  const PixelFormat xrgb = PixelFormat::FromMasks(0xFF0000, 0xFF00, 0xFF, 0);
  EXPECT_EQ(xrgb.palette[15], 0xFFFFFFu);
  EXPECT_EQ(xrgb.palette[9], 0x6080FFu);
  EXPECT_EQ(xrgb.palette[0], 0u);
  EXPECT_EQ(xrgb.palette[200], 0u) << "past the palette is black";
  const PixelFormat abgr = PixelFormat::FromMasks(0xFF, 0xFF00, 0xFF0000, 0xFF000000);
  EXPECT_EQ(abgr.palette[9], 0xFFFF8060u);
  EXPECT_EQ(abgr.palette[0], 0xFF000000u) << "opaque black";
  const PixelFormat rgb565 = PixelFormat::FromMasks(0xF800, 0x07E0, 0x001F, 0);
  EXPECT_EQ(rgb565.palette[15], 0xFFFFu);
  EXPECT_EQ(rgb565.palette[9], (0x60u >> 3) << 11 | (0x80u >> 2) << 5 | (0xFFu >> 3));
}

// A window's memory with a row longer than its pixels, as surfaces often
// have, all of it set to a value no drawing makes.
struct Memory {
  static constexpr uint8_t kUntouched = 0xA5;

  Memory(int width, int height, int bytes_per_pixel)
      : pitch(width * bytes_per_pixel + 12), bytes(std::size_t(pitch) * height, kUntouched) {
    target = {bytes.data(), pitch, bytes_per_pixel, width, height};
  }

  uint32_t At(int x, int y) const {
    uint32_t value = 0;
    const uint8_t* p = bytes.data() + std::size_t(y) * pitch + std::size_t(x) * target.bytes_per_pixel;
    if (target.bytes_per_pixel == 3) return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    std::memcpy(&value, p, std::size_t(target.bytes_per_pixel));
    return value;
  }
  bool Untouched(int x, int y) const {
    for (int i = 0; i < target.bytes_per_pixel; ++i) {
      if (bytes[std::size_t(y) * pitch + std::size_t(x) * target.bytes_per_pixel + i] != kUntouched) return false;
    }
    return true;
  }

  int pitch;
  std::vector<uint8_t> bytes;
  PixelTarget target;
};

// A screen on which every pixel differs from its neighbours, so that a pixel
// drawn one place off shows.
Bitmap Pattern() {
  Bitmap screen(picture::kScreenWidth, picture::kScreenHeight);
  for (int y = 0; y < picture::kScreenHeight; ++y) {
    for (int x = 0; x < picture::kScreenWidth; ++x) screen.SetPixel({x, y}, Color((x * 3 + y * 7) % 16));
  }
  return screen;
}

struct FormatCase {
  const char* name;
  int bytes_per_pixel;
  uint32_t r, g, b, a;
};

void PrintTo(const FormatCase& f, std::ostream* out) { *out << f.name; }

class ScaledDrawing : public ::testing::TestWithParam<FormatCase> {};

// Every window pixel is the colour of the screen pixel above it, or black
// around the screen, at the scales of a window and of full screen.
TEST_P(ScaledDrawing, ShowsEveryScreenPixelAsASquareOnBlack) {
  const FormatCase& f = GetParam();
  const PixelFormat format = PixelFormat::FromMasks(f.r, f.g, f.b, f.a);
  const Bitmap screen = Pattern();
  for (const auto& [width, height] : {std::pair{640, 400}, std::pair{1300, 810}, std::pair{1925, 1203}}) {
    Memory memory(width, height, f.bytes_per_pixel);
    const View view = View::For(width, height);
    DrawBorders(view, format, memory.target);
    EXPECT_EQ(DrawScreen(screen, picture::kScreenRect, view, format, memory.target), view.area());
    const Rect a = view.area();
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= a.x && x < a.right() && y >= a.y && y < a.bottom();
        const uint32_t expected =
            inside ? format.palette[screen.At((x - a.x) / view.scale(), (y - a.y) / view.scale())] : format.palette[0];
        if (memory.At(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << f.name << " at " << width << "x" << height;
  }
}

// Drawing a changed rectangle writes its window pixels and not one more.
TEST_P(ScaledDrawing, WritesOnlyTheChangedRectangle) {
  const FormatCase& f = GetParam();
  const PixelFormat format = PixelFormat::FromMasks(f.r, f.g, f.b, f.a);
  const Bitmap screen = Pattern();
  Memory memory(1920, 1080, f.bytes_per_pixel);
  const View view = View::For(1920, 1080);
  const Rect changed{637, 2, 3, 5};
  const Rect drawn = DrawScreen(screen, changed, view, format, memory.target);
  EXPECT_EQ(drawn, (Rect{320 + 637 * 2, 140 + 2 * 2, 6, 10}));
  int outside_touched = 0;
  int inside_wrong = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const bool inside = x >= drawn.x && x < drawn.right() && y >= drawn.y && y < drawn.bottom();
      if (!inside && !memory.Untouched(x, y)) ++outside_touched;
      if (inside && memory.At(x, y) != format.palette[screen.At((x - 320) / 2, (y - 140) / 2)]) ++inside_wrong;
    }
  }
  EXPECT_EQ(outside_touched, 0) << f.name;
  EXPECT_EQ(inside_wrong, 0) << f.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, ScaledDrawing,
                         ::testing::Values(FormatCase{"xrgb8888", 4, 0xFF0000, 0xFF00, 0xFF, 0},
                                           FormatCase{"abgr8888", 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                           FormatCase{"rgb888", 3, 0xFF0000, 0xFF00, 0xFF, 0},
                                           FormatCase{"rgb565", 2, 0xF800, 0x07E0, 0x001F, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShrunkDrawing, KeepsALineOnePixelWideVisible) {
  const PixelFormat format = PixelFormat::FromMasks(0xFF0000, 0xFF00, 0xFF, 0);
  Bitmap screen(picture::kScreenWidth, picture::kScreenHeight);
  screen.FillRect({101, 0, 1, picture::kScreenHeight}, Color(15));  // a white column
  screen.FillRect({0, 250, picture::kScreenWidth, 1}, Color(9));    // a light blue row
  Memory memory(320, 200, 4);
  const View view = View::For(320, 200);
  EXPECT_EQ(DrawScreen(screen, picture::kScreenRect, view, format, memory.target), (Rect{0, 0, 320, 200}));
  // Each window pixel is two by two screen pixels: half of them white.
  EXPECT_EQ(memory.At(50, 10), 0x7F7F7Fu);
  EXPECT_EQ(memory.At(49, 10), 0u);
  EXPECT_EQ(memory.At(51, 10), 0u);
  EXPECT_EQ(memory.At(10, 125), 0x30407Fu);
  // Where they cross, half light blue (the row is drawn over the column)
  // and a quarter white.
  EXPECT_EQ(memory.At(50, 125), uint32_t((2 * 0x60 + 0xFF) / 4) << 16 | uint32_t((2 * 0x80 + 0xFF) / 4) << 8 |
                                    uint32_t((2 * 0xFF + 0xFF) / 4));
}

TEST(ShrunkDrawing, RedrawsEveryWindowPixelAChangeReaches) {
  const PixelFormat format = PixelFormat::FromMasks(0xFF0000, 0xFF00, 0xFF, 0);
  Bitmap screen(picture::kScreenWidth, picture::kScreenHeight);
  Memory memory(480, 300, 4);
  const View view = View::For(480, 300);
  screen.SetPixel({1, 0}, Color(15));
  const Rect drawn = DrawScreen(screen, {1, 0, 1, 1}, view, format, memory.target);
  EXPECT_EQ(drawn, (Rect{0, 0, 2, 1}));
  EXPECT_NE(memory.At(0, 0), 0u);
  EXPECT_NE(memory.At(1, 0), 0u);
  EXPECT_TRUE(memory.Untouched(2, 0));
  EXPECT_TRUE(memory.Untouched(0, 1));
}

TEST(DrawScreen, DrawsNothingIntoATargetOfAnotherSize) {
  const PixelFormat format = PixelFormat::FromMasks(0xFF0000, 0xFF00, 0xFF, 0);
  Memory memory(640, 400, 4);
  EXPECT_EQ(DrawScreen(Pattern(), picture::kScreenRect, View::For(1280, 800), format, memory.target), Rect{});
  EXPECT_TRUE(memory.Untouched(0, 0));
}

}  // namespace
}  // namespace window
