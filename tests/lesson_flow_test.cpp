/*
 * Follows the lesson from key script to screen: instructions, angle prompt, side being stretched,
 * quit prompt, and back to a new attempt. Each test drives a script that stops at the point of
 * interest, then checks the text rows, colours, state or trace left there. A lesson still waiting
 * for keys stops with kScriptUsedUp, and the number of CLS lines tells how many screens were
 * started.
 */
#include <gtest/gtest.h>

#include "tests/lesson_driver.h"

namespace {

using testing_support::Drive;
using testing_support::Stop;

constexpr const char* kAnglePrompt = "外角の大きさを入力して下さい。（１８０未満、やり直し＝０、終了＝－１）";
constexpr const char* kArrowPrompt = "↑キーを押して線を伸ばし、長さが決まったらエンターキーを押して下さい。";
constexpr const char* kQuitPrompt = "終了しますか。（Ｙ＝１，Ｎ＝９）";

TEST(LessonFlow, InstructionScreenTextsPlacesAndColours) {
  const auto run = Drive("");
  struct Line {
    int row;
    const char* text;
    int colour;
  };
  const Line lines[] = {
      {2, "＊＊　操作方法　＊＊", 7},
      {3, "１．外角の大きさを考えて入力します。", 7},
      {4, "２．↑キーで辺の長さを決めます。", 7},
      {5, "３．それを繰り返して最初の位置Ａに戻って下さい。", 7},
      {7, "外角について、どのような条件があれば、", 5},
      {8, "元に戻れるかみつけましょう。", 5},
      {9, "わかったら、エンターキーを押して下さい。", 7},
  };
  for (const Line& l : lines) {
    EXPECT_EQ(run->Row(l.row), std::string(10, ' ') + l.text) << l.row;
    EXPECT_EQ(run->runtime->text().At(10, l.row).color.index(), l.colour) << l.row;
  }
  // Row drops trailing spaces, so a blank row reads as an empty string.
  EXPECT_EQ(run->Row(1), "");
  EXPECT_EQ(run->Row(6), "");
}

TEST(LessonFlow, AnyKeyLeavesTheInstructionScreen) {
  for (const char* key : {"enter", "up", "\"q\"", "space", "\"９\""}) {
    const auto run = Drive(key);
    EXPECT_EQ(run->Row(2), std::string(10, ' ') + "外角について、どのような条件があれば、") << key;
    EXPECT_EQ(run->Row(3), std::string(10, ' ') + "元に戻れるかみつけましょう。") << key;
    EXPECT_EQ(run->Row(4), "") << key;
    EXPECT_EQ(run->runtime->text().At(10, 2).color.index(), 5) << key;
    // The exact match also shows that the leaving key was used up: "９" must not turn up here as a
    // typed angle.
    EXPECT_EQ(run->Row(1), "    " + std::string(kAnglePrompt)) << key;
    EXPECT_EQ(run->runtime->text().At(4, 1).color.index(), 6) << key;
  }
}

TEST(LessonFlow, AngleAnswers) {
  enum class Then { kAsksAgain, kBuildsSide, kEnds, kNewAttempt };
  struct Case {
    const char* angle;
    Then then;
  };
  // The limits: 180 and above is refused, a value between 0 and 180 starts a side, 0 (also typed
  // as -0) starts over, and a negative value ends the lesson, not just the -1 the prompt names.
  // Full-width input such as ９０ counts too.
  const Case cases[] = {
      {"180", Then::kAsksAgain},  {"180.0", Then::kAsksAgain}, {"1000", Then::kAsksAgain}, {"179.9", Then::kBuildsSide},
      {"0.5", Then::kBuildsSide}, {"９０", Then::kBuildsSide}, {"-1", Then::kEnds},        {"-0.5", Then::kEnds},
      {"-1000", Then::kEnds},     {"ー１", Then::kEnds},       {"0", Then::kNewAttempt},   {"-0", Then::kNewAttempt},
  };
  for (const Case& c : cases) {
    const auto run = Drive(std::string("space \"") + c.angle + "\" enter");
    const int cls_count = int(run->Lines("CLS").size());
    switch (c.then) {
      case Then::kAsksAgain:
        EXPECT_EQ(run->stop, Stop::kScriptUsedUp) << c.angle;
        EXPECT_NE(run->Find("PRINT \"        \""), -1) << c.angle;
        EXPECT_EQ(run->Row(1), "    " + std::string(kAnglePrompt)) << c.angle;
        EXPECT_EQ(run->runtime->text().At(4, 1).color.index(), 7) << c.angle;
        break;
      case Then::kBuildsSide:
        EXPECT_EQ(run->stop, Stop::kScriptUsedUp) << c.angle;
        // The typed angle stays beside the arrow prompt until Enter fixes the side.
        EXPECT_EQ(run->Row(1).rfind("    " + std::string(kArrowPrompt), 0), 0u) << c.angle;
        // CON counts the side as soon as its angle is accepted, before Enter fixes it.
        EXPECT_EQ(run->state().CON, 1) << c.angle;
        break;
      case Then::kEnds:
        EXPECT_EQ(run->stop, Stop::kEnded) << c.angle;
        EXPECT_EQ(run->trace.lines.back(), "END") << c.angle;
        break;
      case Then::kNewAttempt:
        EXPECT_EQ(run->stop, Stop::kScriptUsedUp) << c.angle;
        // Instruction screen, question screen, then the instruction screen again.
        EXPECT_EQ(cls_count, 3) << c.angle;
        EXPECT_EQ(run->Row(2), std::string(10, ' ') + "＊＊　操作方法　＊＊") << c.angle;
        break;
    }
  }
}

TEST(LessonFlow, PromptColourSixAgainAfterAFixedSide) {
  // 200 is refused (colour 7 after it); 90 is accepted and fixed; the next
  // prompt is in colour 6 again.
  const auto run = Drive("space \"200\" enter \"90\" enter up*3 enter");
  EXPECT_EQ(run->Row(1), "    " + std::string(kAnglePrompt));
  EXPECT_EQ(run->runtime->text().At(4, 1).color.index(), 6);
  const std::vector<std::string> colours = run->Lines("COLOR");
  // 5, 7 on the instruction screen; 5, 7 on the question screen; 6, then 7
  // after the refused 200, 7 after 90, and 6 for the next prompt.
  const std::vector<std::string> want = {"COLOR 5", "COLOR 7", "COLOR 5", "COLOR 7",
                                         "COLOR 6", "COLOR 7", "COLOR 7", "COLOR 6"};
  EXPECT_EQ(colours, want);
}

TEST(LessonFlow, RejectedAngleBlanksEightColumnsInsideThePrompt) {
  const auto run = Drive("space \"180\" enter");
  const int blank = run->Find("PRINT \"        \"");
  ASSERT_GT(blank, 0);
  EXPECT_EQ(run->trace.lines[std::size_t(blank - 1)], "LOCATE 58 1");
  // The blanks cover columns 58 to 65, inside the prompt that spans 4 to 73 (35 full-width
  // characters), so it has to be printed again from column 4.
  EXPECT_EQ(run->trace.lines[std::size_t(blank + 1)], "LOCATE 4 1");
}

TEST(LessonFlow, AcceptedAngleBlanksSixtyNineColumns) {
  const auto run = Drive("space \"45\" enter");
  const int blank = run->Find("PRINT \"" + std::string(69, ' ') + "\"");
  ASSERT_GT(blank, 0);
  EXPECT_EQ(run->trace.lines[std::size_t(blank - 1)], "LOCATE 4 1");
}

TEST(LessonFlow, ZeroStartsANewAttemptAfterSeveralSides) {
  // Each press adds 2, so the first side ends at (300, 280) and the second at (280, 280).
  const auto run = Drive("space \"90\" enter up*10 enter \"90\" enter up*10 enter \"0\" enter");
  EXPECT_EQ(run->stop, Stop::kScriptUsedUp);
  EXPECT_EQ(run->Row(2), std::string(10, ' ') + "＊＊　操作方法　＊＊");
  EXPECT_EQ(run->Row(5), std::string(10, ' ') + "３．それを繰り返して最初の位置Ａに戻って下さい。");
  EXPECT_EQ(run->state().CON, 0);
  EXPECT_EQ(run->state().GAIK, 0);
  // The path of the attempt before is gone: only the board remains.
  EXPECT_EQ(run->Pixel(300, 280), 0);
  EXPECT_EQ(run->Pixel(300, 300), 7);
}

TEST(LessonFlow, SideReportRows) {
  // Twenty sides fixed without stretching fill rows 5 to 24; the 21st report
  // would stand on row 25, which is not shown, and the lesson goes on.
  std::string script = "space";
  // The first Enter accepts the angle, the second fixes the side at zero length. Side n reports on
  // row n + 4, so side 20 stands on row 24.
  for (int i = 0; i < 21; ++i) script += " \"10\" enter enter";
  const auto run = Drive(script);
  EXPECT_EQ(run->Row(5), std::string(60, ' ') + " 1 回目 10 度");
  EXPECT_EQ(run->Row(6), std::string(60, ' ') + " 2 回目 10 度");
  EXPECT_EQ(run->Row(24), std::string(60, ' ') + " 20 回目 10 度");
  // Column 60 holds the blank in front of the number; 61 is its first digit.
  EXPECT_EQ(run->runtime->text().At(61, 24).color.index(), 7);
  EXPECT_NE(run->Find("LOCATE 60 25"), -1);
  EXPECT_EQ(run->state().CON, 21);
  EXPECT_EQ(run->Row(1), "    " + std::string(kAnglePrompt));
}

// Ten sides of 108 with 40 presses each: vertex D falls below y = 310, so the
// closed figure gets the advice. Four sides of 90 stay above it.
std::string Decagon() {
  std::string s = "space";
  // The last side gets no Enter: its 40th press brings the tip back to A, which closes the figure
  // by itself. The ten turns add up to 1080, three full circles.
  for (int i = 0; i < 10; ++i) s += " \"108\" enter up*40" + std::string(i < 9 ? " enter" : "");
  return s;
}
// Fifty presses of 2 make sides of 100. The script stops at the quit prompt, so a test can append
// its answer keys.
const std::string kSquare =
    "space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50";

TEST(LessonFlow, QuitPromptRowWithAndWithoutAdvice) {
  const auto with = Drive(Decagon());
  // The prompt covers the first 16 full-width characters of the advice, through its comma, so only
  // the second half stays readable.
  EXPECT_EQ(with->Row(22), std::string(kQuitPrompt) + "もう一度図を見てみよう。");
  const auto without = Drive(kSquare);
  EXPECT_EQ(without->Row(22), kQuitPrompt);
  EXPECT_EQ(without->runtime->text().At(0, 22).color.index(), 7);
  // The advice is printed first, then covered by the prompt.
  const int advice = with->Find("PRINT \"外角の考え方はこれで良かったか、もう一度図を見てみよう。\"");
  const int prompt = with->Find(std::string("PRINT \"") + kQuitPrompt + "\"");
  EXPECT_GT(advice, 0);
  EXPECT_GT(prompt, advice);
  EXPECT_EQ(with->trace.lines[std::size_t(advice - 1)], "LOCATE 0 22");
}

TEST(LessonFlow, QuitPromptKeys) {
  // None of these keys answers the prompt, not even the letters Y and N it shows. Two CLS lines
  // mean that no new attempt began.
  const auto ignored = Drive(kSquare + " \"Y\" \"N\" \"y\" enter up down \"2\" space");
  EXPECT_EQ(ignored->stop, Stop::kScriptUsedUp);
  EXPECT_EQ(ignored->Row(22), kQuitPrompt);
  EXPECT_EQ(ignored->Lines("CLS").size(), 2u);

  const auto ends = Drive(kSquare + " \"N\" \"1\"");
  EXPECT_EQ(ends->stop, Stop::kEnded);

  const auto again = Drive(kSquare + " up \"9\"");
  EXPECT_EQ(again->stop, Stop::kScriptUsedUp);
  EXPECT_EQ(again->Lines("CLS").size(), 3u);
  EXPECT_EQ(again->Row(2), std::string(10, ' ') + "＊＊　操作方法　＊＊");
  EXPECT_EQ(again->runtime->text().At(10, 2).color.index(), 7);
}

TEST(LessonFlow, ResetAfterAClosedFigureWithBothFlags) {
  // The decagon leaves KEIKOKU and SEIKOU both at 1, so the zeros below can only come from the
  // reset.
  const auto run = Drive(Decagon() + " \"9\"");
  const lesson::LessonState& s = run->state();
  EXPECT_EQ(s.X2, 300);
  EXPECT_EQ(s.Y2, 300);
  EXPECT_EQ(s.CON, 0);
  EXPECT_EQ(s.NUL, 0);
  EXPECT_EQ(s.IR1, 15);
  EXPECT_EQ(s.IR2, 13);
  EXPECT_EQ(s.IR3, 7);
  EXPECT_EQ(s.IR4, 9);
  EXPECT_EQ(s.KEIKOKU, 0);
  EXPECT_EQ(s.SEIKOU, 0);
  EXPECT_EQ(s.GAIK, 0);
  EXPECT_EQ(s.MM[25], picture::Cp932Literal("Ｚ"));  // the labels survive every reset
}

TEST(LessonFlow, NewAttemptAfterAnOpenFigureStartsFromEast) {
  // 45 leaves the heading at 45; the next attempt's first side of 90 must
  // still point straight up from A.
  const auto run = Drive("space \"45\" enter up*5 enter \"0\" enter space \"90\" enter up*5");
  EXPECT_EQ(run->state().GAIK, 90);
  EXPECT_NEAR(run->state().X2, 300, 1e-3);
  EXPECT_NEAR(run->state().Y2, 290, 1e-3);
}

}  // namespace
