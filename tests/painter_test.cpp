#include "picture/painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace picture {
namespace {

// The set of lit pixels of a bitmap, for comparing shapes.
std::set<std::pair<int, int>> Lit(const Bitmap& b) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      if (b.GetPixel({x, y}).index() != 0) out.insert({x, y});
    }
  }
  return out;
}

TEST(RoundToPixel, HalvesGoUpOtherwiseNearest) {
  const std::pair<double, int> cases[] = {{0.0, 0},  {0.49, 0},   {0.5, 1},        {1.5, 2},
                                          {-0.5, 0}, {-0.51, -1}, {299.99988, 300}};
  for (const auto& [v, want] : cases) EXPECT_EQ(RoundToPixel(v), want) << v;
}

TEST(PainterLine, HorizontalVerticalAndDiagonalPixels) {
  Bitmap b(8, 8);
  Painter p(b);
  p.DrawLine({1, 2}, {5, 2}, Color(9));
  p.DrawLine({6.4f, 0}, {6.4f, 3}, Color(7));
  p.DrawLine({0, 7}, {3, 4}, Color(15));
  const std::set<std::pair<int, int>> want = {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 0}, {6, 1},
                                              {6, 2}, {6, 3}, {0, 7}, {1, 6}, {2, 5}, {3, 4}};
  EXPECT_EQ(Lit(b), want);
  EXPECT_EQ(b.GetPixel({3, 2}).index(), 9);
  EXPECT_EQ(b.GetPixel({6, 1}).index(), 7);
}

TEST(PainterLine, SameEndPointsGiveTheSamePixelsEitherWay) {
  Bitmap forward(40, 30), backward(40, 30);
  Painter(forward).DrawLine({1.3f, 2.7f}, {37.6f, 21.2f}, Color(7));
  Painter(backward).DrawLine({37.6f, 21.2f}, {1.3f, 2.7f}, Color(7));
  EXPECT_EQ(Lit(forward), Lit(backward));
}

TEST(PainterLine, ClippedLineKeepsThePixelsOfTheWholeLine) {
  // A line from far off the bitmap must light exactly the pixels that the
  // same line, drawn on a bitmap large enough to hold it, lights there.
  Bitmap small(20, 20), large(2000, 2000);
  Painter(small).DrawLine({-900, -450}, {19, 9.5f}, Color(7));
  Painter(large).DrawLine({100, 550}, {1019, 1009.5f}, Color(7));
  std::set<std::pair<int, int>> from_large;
  for (const auto& [x, y] : Lit(large)) {
    if (x >= 1000 && x < 1020 && y >= 1000 && y < 1020) from_large.insert({x - 1000, y - 1000});
  }
  EXPECT_FALSE(from_large.empty());
  EXPECT_EQ(Lit(small), from_large);
}

TEST(PainterLine, HugeAndNonFiniteCoordinates) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  struct Case {
    PointF from, to;
    bool draws;
  };
  const Case cases[] = {
      {{0, 0}, {1e9f, -1e9f}, true},        // leaves the bitmap at once, but its first pixel is on it
      {{-1e9f, 5}, {1e9f, 5}, true},        // crosses the whole bitmap
      {{-big, -big}, {big, big}, true},     // the main diagonal, from the ends of the float range
      {{1e9f, 1e9f}, {2e9f, 2e9f}, false},  // wholly outside
      {{0, 0}, {inf, 0}, false},           {{nan, 3}, {5, 3}, false}, {{2, 2}, {2, -inf}, false},
  };
  for (const Case& c : cases) {
    Bitmap b(10, 10);
    Painter(b).DrawLine(c.from, c.to, Color(7));
    EXPECT_EQ(!Lit(b).empty(), c.draws) << c.from.x << "," << c.from.y << " - " << c.to.x << "," << c.to.y;
  }
  Bitmap b(10, 10);
  Painter(b).DrawLine({-1e9f, 5}, {1e9f, 5}, Color(7));
  EXPECT_EQ(Lit(b).size(), 10u);
}

TEST(PainterLine, InvalidColourDrawsNothing) {
  Bitmap b(4, 4);
  Painter(b).DrawLine({0, 0}, {3, 3}, Color(16));
  Painter(b).DrawLine({0, 0}, {3, 3}, Color(-1));
  EXPECT_TRUE(Lit(b).empty());
}

TEST(PainterCircle, RingsOfTheRadiiTheLessonUses) {
  struct Case {
    float r;
    std::set<std::pair<int, int>> offsets;
  };
  const Case cases[] = {
      {0, {{0, 0}}},
      {1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      {2, {{0, -2}, {0, 2}, {-2, 0}, {2, 0}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}}},
  };
  for (const Case& c : cases) {
    Bitmap b(11, 11);
    Painter(b).DrawCircle({5, 5}, c.r, Color(15));
    std::set<std::pair<int, int>> want;
    for (const auto& [dx, dy] : c.offsets) want.insert({5 + dx, 5 + dy});
    EXPECT_EQ(Lit(b), want) << "radius " << c.r;
  }
}

TEST(PainterCircle, CentreRoundsLikeEveryOtherCoordinate) {
  // A trace dot drawn in 7 and later erased in 0 around the same float
  // point must cover the same pixels.
  Bitmap b(20, 20);
  Painter p(b);
  p.DrawCircle({9.4999f, 10.5f}, 1, Color(7));
  EXPECT_EQ(b.GetPixel({9, 10}).index(), 7);  // (9, 11) is the centre: its upper neighbour
  p.DrawCircle({9.4999f, 10.5f}, 1, Color(0));
  EXPECT_TRUE(Lit(b).empty());
}

TEST(PainterCircle, AnyRadiusIsAClosedRingAndCheap) {
  Bitmap b(101, 101);
  Painter(b).DrawCircle({50, 50}, 40, Color(7));
  // Every row and every column the ring spans is crossed by it.
  for (int y = 11; y <= 89; ++y) {
    int lit = 0;
    for (int x = 0; x < 101; ++x) lit += b.GetPixel({x, y}).index() != 0;
    EXPECT_GE(lit, 2) << "row " << y;
  }
  // Each lit pixel lies within a pixel of the true circle.
  for (const auto& [x, y] : Lit(b)) EXPECT_NEAR(std::hypot(x - 50, y - 50), 40, 1.0);

  // A radius far larger than the bitmap still draws its arc through it.
  Bitmap far(10, 10);
  Painter(far).DrawCircle({5, 1e8f}, 1e8f, Color(7));
  EXPECT_EQ(far.GetPixel({5, 0}).index(), 7);
  EXPECT_EQ(far.GetPixel({5, 1}).index(), 0);
  Bitmap none(10, 10);
  Painter(none).DrawCircle({5, 5}, -1, Color(7));
  Painter(none).DrawCircle({5, 5}, std::numeric_limits<float>::quiet_NaN(), Color(7));
  EXPECT_TRUE(Lit(none).empty());
}

TEST(PainterCircle, RingsAtAndPastTheEdgesKeepTheirVisiblePixels) {
  // A ring drawn on a small bitmap shows what the same ring shows over that
  // part of a large one: the tests that drop rings lying off the bitmap may
  // drop no ring that reaches it, by a pixel or by rounding.
  constexpr int kMargin = 20;
  const float offsets[] = {-3.5f, -2.51f, -2.5f, -2.49f, -1.5f, -1.0f, -0.5f, 0.0f, 0.49f, 0.5f};
  const float radii[] = {0, 0.49f, 0.5f, 1, 1.5f, 2.4f};
  for (const float r : radii) {
    for (const float off : offsets) {
      // Centres just off the left, top, right and bottom edges of an 8 x 6 bitmap.
      for (const PointF centre : {PointF{off, 3}, PointF{4, off}, PointF{7 - off, 3}, PointF{4, 5 - off}}) {
        Bitmap small(8, 6), large(8 + 2 * kMargin, 6 + 2 * kMargin);
        Painter(small).DrawCircle(centre, r, Color(7));
        Painter(large).DrawCircle({centre.x + kMargin, centre.y + kMargin}, r, Color(7));
        for (int y = 0; y < 6; ++y) {
          for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(small.GetPixel({x, y}), large.GetPixel({x + kMargin, y + kMargin}))
                << "ring of radius " << r << " around " << centre.x << "," << centre.y << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PainterText, GlyphPixelsOnlyAtTheTopLeftCorner) {
  Bitmap b(40, 40);
  b.Fill(Color(1));
  Painter(b).DrawText({3, 4}, 1, 1, Color(13), Cp932Literal("A"));
  // unifont's 'A': rows 4..5 are 0x18 0x24, so row 4 lights columns 3 and 4.
  EXPECT_EQ(b.GetPixel({3 + 3, 4 + 4}).index(), 13);
  EXPECT_EQ(b.GetPixel({3 + 4, 4 + 4}).index(), 13);
  EXPECT_EQ(b.GetPixel({3 + 2, 4 + 4}).index(), 1);  // not a glyph pixel: left alone
  EXPECT_EQ(b.GetPixel({2, 3}).index(), 1);
}

TEST(PainterText, ScaledGlyphIsTheGlyphBlownUp) {
  Bitmap one(16, 16), scaled(48, 32);
  Painter(one).DrawText({0, 0}, 1, 1, Color(7), Cp932Literal("Ａ"));
  Painter(scaled).DrawText({0, 0}, 3, 2, Color(7), Cp932Literal("Ａ"));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      EXPECT_EQ(scaled.GetPixel({x, y}), one.GetPixel({x / 3, y / 2})) << x << "," << y;
    }
  }
}

TEST(PainterText, GlyphsPartlyOffTheTopLeftKeepTheirVisiblePixels) {
  // The same text drawn at (12, 7) on a bigger bitmap is the reference: its
  // pixels from (12 + dx, 7 + dy) on are what the small bitmap must show.
  const Cp932String text = Cp932Literal("Ａb回");
  Bitmap reference(100, 70);
  Painter(reference).DrawText({12, 7}, 3, 2, Color(7), text);
  for (const auto& [dx, dy] : {std::pair{0, 0}, {5, 3}, {7, 1}, {8, 16}, {20, 31}}) {
    Bitmap b(40, 20);
    Painter(b).DrawText({float(-dx), float(-dy)}, 3, 2, Color(7), text);
    for (int y = 0; y < b.height(); ++y) {
      for (int x = 0; x < b.width(); ++x) {
        ASSERT_EQ(b.GetPixel({x, y}), reference.GetPixel({12 + dx + x, 7 + dy + y}))
            << dx << "," << dy << " at " << x << "," << y;
      }
    }
  }
}

TEST(PainterText, OffBitmapAndBadArgumentsDrawNothing) {
  for (PointF origin : {PointF{-1e30f, 0}, PointF{0, 1e30f}, PointF{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    Bitmap b(16, 16);
    Painter(b).DrawText(origin, 1, 1, Color(7), Cp932Literal("ＡＡＡ"));
    EXPECT_TRUE(Lit(b).empty());
  }
  Bitmap b(16, 16);
  Painter(b).DrawText({0, 0}, 0, 1, Color(7), Cp932Literal("Ａ"));
  Painter(b).DrawText({0, 0}, 1, -2, Color(7), Cp932Literal("Ａ"));
  EXPECT_TRUE(Lit(b).empty());
  // Partly off the left edge: the visible part is drawn.
  Painter(b).DrawText({-8, 0}, 1, 1, Color(7), Cp932Literal("Ａ"));
  EXPECT_FALSE(Lit(b).empty());
}

}  // namespace
}  // namespace picture
