#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/lesson_driver.h"

namespace {

using testing_support::Drive;
using testing_support::DrivenLesson;
using testing_support::Stop;

constexpr const char* kArrowPrompt = "↑キーを押して線を伸ばし、長さが決まったらエンターキーを押して下さい。";
constexpr const char* kQuitPrompt = "終了しますか。（Ｙ＝１，Ｎ＝９）";

struct Circle {
  double x, y, r;
  int colour;
};

// The circles of the trace with radius r, in drawing order.
std::vector<Circle> Circles(const DrivenLesson& run, double r) {
  std::vector<Circle> out;
  for (const std::string& l : run.Lines("CIRCLE ")) {
    Circle c{};
    if (std::sscanf(l.c_str(), "CIRCLE %lf %lf %lf %d", &c.x, &c.y, &c.r, &c.colour) == 4 && c.r == r) out.push_back(c);
  }
  return out;
}

// The markers of fixed vertices: circles of radius 2 after the two of A (one
// on each screen of the attempt start).
std::vector<Circle> Vertices(const DrivenLesson& run) {
  std::vector<Circle> all = Circles(run, 2);
  return all.size() < 2 ? std::vector<Circle>{} : std::vector<Circle>(all.begin() + 2, all.end());
}

bool ClosedFigure(const DrivenLesson& run) {
  return run.Find("BEEP") != -1 && run.Row(22).rfind(kQuitPrompt, 0) == 0 && run.state().SEIKOU == 1;
}

// Angles, each with its presses and then Enter, except that the last side
// gets no Enter.
std::string Sides(const std::vector<std::pair<const char*, int>>& sides) {
  std::string s = "space";
  for (std::size_t i = 0; i < sides.size(); ++i) {
    s += std::string(" \"") + sides[i].first + "\" enter up*" + std::to_string(sides[i].second);
    if (i + 1 < sides.size()) s += " enter";
  }
  return s;
}

TEST(SideConstruction, FirstPressOnlyArmsTheTest) {
  const auto run = Drive("space \"30\" enter up");
  EXPECT_FALSE(ClosedFigure(*run));
  EXPECT_EQ(run->state().NUL, 1);
  EXPECT_NEAR(run->state().X2, 301.732, 1e-3);
  EXPECT_NEAR(run->state().Y2, 299.0, 1e-3);
}

TEST(SideConstruction, BackOnAClosesTheFirstSide) {
  const char* closing[] = {"space \"90\" enter up down", "space \"90\" enter down up", "space \"30\" enter up up down",
                           "space \"90\" enter up up down down", "space \"90\" enter down*10 up*10"};
  for (const char* script : closing) {
    const auto run = Drive(script);
    EXPECT_TRUE(ClosedFigure(*run)) << script;
    EXPECT_EQ(run->Row(5), std::string(60, ' ') + " 1 回目 " + std::string(script).substr(7, 2) + " 度") << script;
    EXPECT_EQ(run->state().KEIKOKU, 0) << script;  // positions while stretching never warn
    EXPECT_EQ(run->Row(22), kQuitPrompt) << script;
    EXPECT_TRUE(Vertices(*run).empty()) << script;  // the closing tip gets no marker
    EXPECT_EQ(run->Row(1).rfind("    " + std::string(kArrowPrompt), 0), 0u) << script;  // the prompt stays on row 1
  }
  // The tolerance is strict: (300, 298) is 2 away, which is not close enough.
  const auto strict = Drive("space \"90\" enter up up down");
  EXPECT_FALSE(ClosedFigure(*strict));
  EXPECT_EQ(strict->state().X2, 300);
  EXPECT_EQ(strict->state().Y2, 298);
}

TEST(SideConstruction, Square) {
  const auto run = Drive(Sides({{"90", 50}, {"90", 50}, {"90", 50}, {"90", 50}}));
  ASSERT_TRUE(ClosedFigure(*run));
  const std::vector<Circle> v = Vertices(*run);
  ASSERT_EQ(v.size(), 3u);
  const double want[3][2] = {{300, 200}, {200, 200}, {200, 300}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v[std::size_t(i)].x, want[i][0], 1e-3) << i;
    EXPECT_NEAR(v[std::size_t(i)].y, want[i][1], 1e-3) << i;
  }
  // The dot of the 50th press stands where the 49th left the tip.
  const std::vector<Circle> dots = Circles(*run, 1);
  ASSERT_EQ(dots.size(), 200u);
  EXPECT_NEAR(dots[199].x, 297.9998, 1e-4);
  EXPECT_LT(dots[199].x, 298.0);
  EXPECT_EQ(run->Row(8), std::string(60, ' ') + " 4 回目 90 度");
  EXPECT_EQ(run->state().GAIK, 0);
  EXPECT_EQ(run->state().CON, 4);
}

TEST(SideConstruction, Triangle) {
  const auto run = Drive(Sides({{"120", 40}, {"120", 40}, {"120", 40}}));
  ASSERT_TRUE(ClosedFigure(*run));
  const std::vector<Circle> v = Vertices(*run);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0].x, 260.000, 5e-4);
  EXPECT_NEAR(v[0].y, 230.718, 5e-4);
  EXPECT_NEAR(v[1].x, 220.000, 5e-4);
  EXPECT_NEAR(v[1].y, 300.000, 5e-4);
  const std::vector<Circle> dots = Circles(*run, 1);
  ASSERT_EQ(dots.size(), 120u);
  EXPECT_NEAR(300 - dots[119].x, 2.000122, 2e-6);  // the 39th press of side 3, just outside
  EXPECT_NEAR(run->state().X2, 299.99988, 1e-5);
  EXPECT_NEAR(run->state().Y2, 299.99979, 1e-5);
}

TEST(SideConstruction, HexagonInTwoHalves) {
  const auto half = Drive(Sides({{"60", 40}, {"60", 40}, {"60", 40}}) + " enter");
  EXPECT_FALSE(ClosedFigure(*half));
  EXPECT_NEAR(half->state().X2, 220.00, 5e-3);
  EXPECT_NEAR(half->state().Y2, 161.44, 5e-3);
  EXPECT_EQ(half->state().GAIK, 180);
  EXPECT_EQ(half->state().KEIKOKU, 0);

  const auto whole = Drive(Sides({{"60", 40}, {"60", 40}, {"60", 40}, {"60", 40}, {"60", 40}, {"60", 40}}));
  EXPECT_TRUE(ClosedFigure(*whole));
  EXPECT_EQ(whole->state().CON, 6);
  EXPECT_EQ(Circles(*whole, 1).size(), 240u);
}

TEST(SideConstruction, DecagonWarnsBelowTheBaseline) {
  std::vector<std::pair<const char*, int>> ten(10, {"108", 40});
  const auto run = Drive(Sides(ten));
  ASSERT_TRUE(ClosedFigure(*run));
  const std::vector<Circle> v = Vertices(*run);
  ASSERT_EQ(v.size(), 9u);
  EXPECT_NEAR(v[2].x, 275.28, 5e-3);
  EXPECT_NEAR(v[2].y, 317.96, 5e-3);
  EXPECT_EQ(run->state().KEIKOKU, 1);
  EXPECT_EQ(run->state().GAIK, 0);
  EXPECT_EQ(Circles(*run, 1).size(), 400u);

  std::vector<std::pair<const char*, int>> five(5, {"108", 40});
  const auto open = Drive(Sides(five) + " enter");
  EXPECT_FALSE(ClosedFigure(*open));
  EXPECT_EQ(open->state().GAIK, 180);
}

TEST(SideConstruction, HeadingWrapsToEast) {
  const auto run = Drive("space \"90\" enter enter \"90\" enter enter \"90\" enter enter \"90\" enter");
  EXPECT_EQ(run->state().GAIK, 0);
  EXPECT_EQ(run->state().GAI0, 360);
  EXPECT_EQ(double(run->state().RAD), 6.2831802368164062);
}

TEST(SideConstruction, TraceDotsLagOneStep) {
  const auto run = Drive("space \"90\" enter up*3");
  const std::vector<Circle> dots = Circles(*run, 1);
  ASSERT_EQ(dots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(dots[std::size_t(i)].x, 300, 1e-3);
    EXPECT_NEAR(dots[std::size_t(i)].y, 300 - 2 * i, 1e-3);
    EXPECT_EQ(dots[std::size_t(i)].colour, 7);
  }
  EXPECT_NEAR(run->state().Y2, 294, 1e-3);
  EXPECT_EQ(run->Pixel(300, 293), 0);  // no dot at the tip
  EXPECT_EQ(run->Pixel(300, 295), 7);  // the dot at 296

  // Down paints 0 around the tip, where no dot was; the dot at the new tip stays.
  const auto back = Drive("space \"90\" enter up*3 down");
  const std::vector<Circle> after = Circles(*back, 1);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].colour, 0);
  EXPECT_NEAR(after[3].y, 294, 1e-3);
  EXPECT_EQ(back->Pixel(300, 295), 0);  // the eraser around 294 reaches into it
  EXPECT_EQ(back->Pixel(301, 296), 7);
  EXPECT_EQ(back->Pixel(299, 296), 7);
  EXPECT_EQ(back->Pixel(300, 297), 7);
}

TEST(SideConstruction, ErasingDotsCutGapsInTheBoard) {
  // Along the baseline heading east: down erases around the tip, on the
  // grid line and the first extension line.
  const auto run = Drive("space \"90\" enter enter \"90\" enter enter \"90\" enter enter \"90\" enter up*10 down");
  EXPECT_EQ(run->Pixel(320, 299), 0);
  EXPECT_EQ(run->Pixel(321, 300), 0);  // a gap in the extension line
}

TEST(SideConstruction, EnterWithoutStretchingFixesAZeroLengthSide) {
  const auto run = Drive("space \"90\" enter enter \"90\" enter up*50");
  const std::vector<Circle> v = Vertices(*run);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].x, 300);
  EXPECT_EQ(v[0].y, 300);
  EXPECT_NE(run->Find("LINE 300 300 300 300 7"), -1);
  EXPECT_EQ(run->state().CON, 2);
  EXPECT_EQ(run->state().GAIK, 180);  // the first angle is kept and adds to the next
  EXPECT_NEAR(run->state().X2, 200, 1e-3);
  EXPECT_NEAR(run->state().Y2, 300, 1e-3);
}

TEST(SideConstruction, VertexBehindTheStart) {
  const auto run = Drive("space \"90\" enter down*5 enter");
  EXPECT_NEAR(run->state().X2, 300, 1e-3);
  EXPECT_EQ(run->state().Y2, 310);
  EXPECT_EQ(run->state().KEIKOKU, 0);  // exactly 310 is not below it
  EXPECT_NEAR(run->state().Y0, 320, 1e-3);

  const auto deeper = Drive("space \"90\" enter down*6 enter");
  EXPECT_EQ(deeper->state().KEIKOKU, 1);
  EXPECT_NEAR(deeper->state().Y0, 324, 1e-3);
}

TEST(SideConstruction, AwayFromATheSideCannotGoBehindItsStart) {
  const auto run = Drive("space \"90\" enter up*10 enter \"90\" enter up down down");
  // Back on the side start the length stands at 2; another down leaves it so.
  EXPECT_EQ(run->state().II, 2);
  EXPECT_EQ(run->state().X2, run->state().X1);
  EXPECT_EQ(run->state().Y2, run->state().Y1);
  const auto on = Drive("space \"90\" enter up*10 enter \"90\" enter up down up");
  EXPECT_EQ(on->state().II, 4);
  EXPECT_NEAR(on->state().X2, on->state().X1 - 4, 1e-3);
}

TEST(SideConstruction, PromptAgainOnlyAfterArrowPresses) {
  const auto run = Drive("space \"90\" enter up \"x\" left space up");
  EXPECT_EQ(run->Lines(std::string("PRINT \"") + kArrowPrompt + "\"").size(), 3u);
  const auto fixed = Drive("space \"90\" enter up enter");
  EXPECT_EQ(fixed->Row(1).find("↑"), std::string::npos);
  EXPECT_NE(fixed->Find("PRINT \"" + std::string(76, ' ') + "\""), -1);
}

TEST(SideConstruction, LabelsBeyondTheTable) {
  std::string script = "space";
  for (int i = 0; i < 32; ++i) script += " \"10\" enter enter";
  const auto run = Drive(script);
  const std::vector<std::string> symbols = run->Lines("SYMBOL ");
  ASSERT_EQ(symbols.size(), 2u + 32u);  // A on both screens, then one per side
  auto label = [&](int side) {
    const std::string& l = symbols[std::size_t(side + 1)];
    return l.substr(l.find('"'));
  };
  EXPECT_EQ(label(1), "\"Ｂ\"");
  EXPECT_EQ(label(2), "\"Ｃ\"");
  EXPECT_EQ(label(25), "\"Ｚ\"");
  for (int side = 26; side <= 32; ++side) EXPECT_EQ(label(side), "\"\"") << side;
  EXPECT_EQ(run->state().CON, 32);
}

TEST(SideConstruction, FarAwaySidesStayLegal) {
  const auto run = Drive("space \"1\" enter up*5000 enter \"179\" enter down*3000 enter");
  EXPECT_EQ(run->stop, Stop::kScriptUsedUp);
  EXPECT_EQ(run->state().CON, 2);
  EXPECT_GT(run->state().X2, 639);
}

}  // namespace
