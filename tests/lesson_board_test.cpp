/*
 * Pins the lesson's starting board in two ways: trace lines give the order of the drawing calls,
 * and pixel reads show which call ended on top. Whole screens are reached through Drive with a
 * short key script, while the label table and the single vertex marker are tested on a Lesson
 * built by hand, without a run.
 */
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "tests/lesson_driver.h"

namespace {

using testing_support::Drive;

TEST(LessonLabels, TableAfterTheFill) {
  io::KeyScript no_keys = io::KeyScript::FromKeys({});
  headless::HeadlessHost host(no_keys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  lesson.FillLabels();
  const auto& mm = lesson.state.MM;
  // The counter rests one past the last filled index, 25.
  EXPECT_EQ(lesson.state.I, 26);
  EXPECT_TRUE(mm[0].empty());
  const std::pair<int, const char*> filled[] = {{1, "Ｂ"}, {2, "Ｃ"}, {13, "Ｎ"}, {14, "Ｏ"}, {24, "Ｙ"}, {25, "Ｚ"}};
  for (const auto& [i, label] : filled) EXPECT_EQ(mm[std::size_t(i)], picture::Cp932Literal(label)) << i;
  // Sizes count bytes: one full-width letter takes two in CP932.
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(mm[std::size_t(i)].size(), 2u) << i;
  for (int i = 26; i <= 30; ++i) EXPECT_TRUE(mm[std::size_t(i)].empty()) << i;
}

TEST(LessonBoard, DrawingOrderOfTheBoard) {
  const auto run = Drive("");  // waits at the instruction screen
  const std::vector<std::string> want = {
      "CLS",
      "LINE 0 100 639 100 9",
      "LINE 0 150 639 150 9",
      "LINE 0 200 639 200 9",
      "LINE 0 250 639 250 9",
      "LINE 0 300 639 300 9",
      "LINE 0 350 639 350 9",
      "LINE 0 300 300 300 9",
      "LINE 400 300 639 300 9",
      "CIRCLE 300 300 2 15",
      "SYMBOL 293 308 1 1 13 \"Ａ\"",
      "LINE 300 300 400 300 7",
  };
  // Has to stop the test on failure: with fewer lines, begin() + want.size() below would point
  // past the end.
  ASSERT_GE(run->trace.lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(run->trace.lines.begin(), run->trace.lines.begin() + long(want.size())), want);
}

TEST(LessonBoard, PixelsOfGridBaselineAndMarker) {
  const auto run = Drive("");
  struct Case {
    int x, y, colour;
  };
  // Later drawing wins: (400, 300) lies on both the right baseline piece in 9 and the extension
  // line in 7, and shows 7 because that line comes last.
  const Case cases[] = {
      {0, 100, 9},    {639, 100, 9},  {320, 350, 9},  {0, 300, 9},   {299, 300, 9},  // grid and baseline unbroken
      {301, 300, 7},  {350, 300, 7},  {400, 300, 7},  {401, 300, 9},                 // the first extension line over it
      {298, 300, 15}, {300, 302, 15}, {300, 298, 15},                                // the start circle over the grid
      {300, 300, 7},                                                                 // its centre: the extension line
      {320, 399, 0},  {320, 351, 0},  {320, 99, 0},                                  // nothing else on those rows
  };
  for (const Case& c : cases) EXPECT_EQ(run->Pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  // The label "Ａ" hangs below A, inside the cell from (293, 308).
  int label_pixels = 0;
  for (int y = 308; y < 324; ++y) {
    for (int x = 293; x < 309; ++x) label_pixels += run->Pixel(x, y) == 13;
  }
  // A loose bound, so the test does not depend on the exact shape of the glyph.
  EXPECT_GT(label_pixels, 10);
  EXPECT_EQ(run->Lines("LINE 0 ").size(), 7u);  // six grid lines and the left baseline piece
}

TEST(LessonBoard, BothScreensShowTheSameBoard) {
  const auto instruction = Drive("");
  const auto question = Drive("space");
  // Compares the graphics layer alone, so the different texts of the two screens do not matter.
  EXPECT_EQ(instruction->runtime->graphics().indices(), question->runtime->graphics().indices());
}

TEST(LessonBoard, VertexMarkerWithEmptyLabelAndZeroLengthLine) {
  io::KeyScript no_keys = io::KeyScript::FromKeys({});
  headless::HeadlessHost host(no_keys);
  screen::Runtime runtime(host);
  testing_support::TraceLog trace;
  runtime.SetTracer(&trace);
  lesson::Lesson lesson(runtime);
  lesson.ResetAttempt();
  lesson.DrawVertexMarker(100, 50, picture::Cp932String(), 100, 50);
  const std::vector<std::string> want = {"CIRCLE 100 50 2 15", "SYMBOL 93 58 1 1 13 \"\"", "LINE 100 50 100 50 7"};
  // The whole trace is compared, so ResetAttempt must trace nothing itself. The label goes 7 left
  // of the point and 8 below it: 100 - 7 = 93, 50 + 8 = 58.
  EXPECT_EQ(trace.lines, want);
  for (int y = 40; y < 80; ++y) {
    for (int x = 80; x < 120; ++x) {
      const int c = runtime.graphics().GetPixel({x, y}).index();
      // A circle of radius 2 is twelve pixels: three on each side of a 5 by 5 square, with the
      // corners left out.
      const bool ring =
          (std::abs(x - 100) == 2 && std::abs(y - 50) <= 1) || (std::abs(y - 50) == 2 && std::abs(x - 100) <= 1);
      const bool centre = x == 100 && y == 50;
      EXPECT_EQ(c, ring ? 15 : centre ? 7 : 0) << x << "," << y;
    }
  }
}

}  // namespace
