#include "screen/frame_differ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "picture/bitmap.h"
#include "picture/text_layer.h"

namespace screen {
namespace {

// Graphics and text as the runtime keeps them, and the differ's frame of them.
struct Screen {
  picture::Bitmap graphics{picture::kScreenWidth, picture::kScreenHeight};
  picture::TextLayer text;
  FrameDiffer differ;

  // The frame the differ must have: text over graphics, composed whole.
  picture::Bitmap Composed() const {
    picture::Bitmap out = graphics;
    text.DrawOver(out);
    return out;
  }
};

// The smallest rectangle holding every pixel where the two differ.
picture::Rect Differing(const picture::Bitmap& a, const picture::Bitmap& b) {
  int left = picture::kScreenWidth, right = -1, top = picture::kScreenHeight, bottom = -1;
  for (int y = 0; y < picture::kScreenHeight; ++y) {
    for (int x = 0; x < picture::kScreenWidth; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return right < left ? picture::Rect{} : picture::Rect{left, top, right - left + 1, bottom - top + 1};
}

TEST(FrameDiffer, ChangedIsTheTightBoxOfWhatReallyChanged) {
  // Each case changes a screen whose first frame is taken already, touches
  // what it drew as the runtime would, and takes the next frame: it must be
  // the composition to the pixel, and changed exactly the box of the pixels
  // that differ from the frame before.
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
  };
  const Case cases[] = {
      {"nothing", [](Screen&) {}},
      {"one pixel",
       [](Screen& s) {
         s.graphics.SetPixel({5, 7}, picture::Color(3));
         s.differ.Touch({0, 0, 20, 20});
       }},
      {"two far pixels",
       [](Screen& s) {
         s.graphics.SetPixel({1, 2}, picture::Color(3));
         s.graphics.SetPixel({600, 390}, picture::Color(4));
         s.differ.TouchAll();
       }},
      {"a pixel drawn again in its colour",
       [](Screen& s) {
         s.graphics.SetPixel({100, 100}, picture::Color(2));
         s.differ.Touch({100, 100, 1, 1});
       }},
      {"text, which marks itself",
       [](Screen& s) { s.text.Write(3, 4, picture::Cp932Literal("Ａb"), picture::Color(6)); }},
      {"text written again as it stands",
       [](Screen& s) { s.text.Write(10, 10, picture::Cp932Literal("xy"), picture::Color(7)); }},
      {"graphics across rows of text cells, begun and ended amid them",
       [](Screen& s) {
         s.graphics.FillRect({30, 10, 50, 40}, picture::Color(5));
         s.differ.Touch({25, 5, 60, 50});
         s.text.Write(4, 1, picture::Cp932Literal("角"), picture::Color(2));
       }},
      {"text over graphics",
       [](Screen& s) {
         s.graphics.FillRect({80, 160, 40, 16}, picture::Color(1));
         s.differ.Touch({80, 160, 40, 16});
         s.text.Write(10, 10, picture::Cp932Literal("z"), picture::Color(7));
       }},
  };
  for (const Case& c : cases) {
    Screen s;
    s.graphics.SetPixel({100, 100}, picture::Color(2));
    s.text.Write(10, 10, picture::Cp932Literal("xy"), picture::Color(7));
    const picture::Rect first = s.differ.Update(s.graphics, s.text);
    // The first frame is compared with a screen of colour 0.
    EXPECT_EQ(first, Differing(s.Composed(), picture::Bitmap(picture::kScreenWidth, picture::kScreenHeight))) << c.what;
    const picture::Bitmap before = s.differ.frame();
    c.change(s);
    const picture::Rect changed = s.differ.Update(s.graphics, s.text);
    EXPECT_EQ(s.differ.frame().indices(), s.Composed().indices()) << c.what;
    EXPECT_EQ(changed, Differing(before, s.differ.frame())) << c.what;
    EXPECT_TRUE(s.differ.Update(s.graphics, s.text).empty()) << c.what << ": nothing is left to send";
  }
}

TEST(FrameDiffer, PixelsAroundADrawing) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    double x1, y1, x2, y2, margin;
    picture::Rect want;
  };
  const Case cases[] = {
      {10, 20, 30, 25, 0, {8, 18, 25, 10}},             // the box and two pixels of rounding about it
      {30, 25, 10, 20, 0, {8, 18, 25, 10}},             // either end first
      {100, 100, 100, 100, 5, {93, 93, 15, 15}},        // a ring: its radius about the centre
      {100, 100, 100, 100, -5, {93, 93, 15, 15}},       // a negative radius draws the same ring
      {-50, -50, 1000, 1000, 0, picture::kScreenRect},  // within the screen
      {-50, 10, -20, 30, 0, {}},                        // wholly off it
      {700, 10, 800, 30, 0, {}},
      {kInf, 0, 10, 10, 0, {}},  // coordinates of no size at all draw nothing
      {nan, 0, 10, 10, 0, {}},
      {0, 0, 10, 10, nan, {}},
      {1e300, 0, -1e300, 10, 0, {0, 0, picture::kScreenWidth, 13}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelsAround(c.x1, c.y1, c.x2, c.y2, c.margin), c.want)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " margin " << c.margin;
  }
}

}  // namespace
}  // namespace screen
