#include "lesson/lesson.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lesson/layout.h"
#include "lesson/numbers.h"
#include "lesson/texts.h"

namespace lesson {

using picture::Cp932Literal;

static_assert(kLabelCount < kLabelTableSize, "entry 0 of the label table stays empty");

namespace {

// A layout value worked out from the texts must be the one the screens have
// always been laid out with: a changed text must not move what the student
// sees without anyone noticing. Anything else is a fault of the program's own
// constants, so it stops the program in every build.
void CheckLayout(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "lesson layout: %s\n", what);
  std::abort();
}

// n spaces.
picture::Cp932String Spaces(int n) { return picture::Cp932String(std::string(std::size_t(n), ' ')); }

}  // namespace

const Texts& LessonTexts() {
  static const Texts kTexts = [] {
    Texts t;
    for (std::size_t i = 0; i < t.how_to.size(); ++i) t.how_to[i] = Cp932Literal(kHowToSource[i]);
    t.question_1 = Cp932Literal(kQuestion1Source);
    t.question_2 = Cp932Literal(kQuestion2Source);
    t.press_enter = Cp932Literal(kPressEnterSource);
    t.angle_prompt = Cp932Literal(kAnglePromptSource);
    t.refused_covers = Cp932Literal(kRefusedCoversSource);
    t.arrow_prompt = Cp932Literal(kArrowPromptSource);
    t.times = Cp932Literal(kTimesSource);
    t.degrees = Cp932Literal(kDegreesSource);
    t.advice = Cp932Literal(kAdviceSource);
    t.quit_prompt = Cp932Literal(kQuitPromptSource);
    t.label_a = Cp932Literal(kLabelASource);
    std::size_t n = 0;
    for (const auto& row : kLabelRowsSource) {
      for (const char* label : row) {
        if (label != nullptr) t.labels[n++] = Cp932Literal(label);
      }
    }
    t.key_end = Cp932Literal("1");
    t.key_repeat = Cp932Literal("9");
    return t;
  }();
  return kTexts;
}

const PromptErasers& Erasers() {
  static const PromptErasers kErasers = [] {
    const std::string& prompt = LessonTexts().angle_prompt.bytes();
    const std::string& covered = LessonTexts().refused_covers.bytes();
    const std::size_t at = prompt.find(covered);
    CheckLayout(at != std::string::npos, "the refused-angle eraser's characters are not in the angle prompt");
    PromptErasers e;
    e.accepted = Spaces(int(prompt.size()) - 1);
    e.refused_column = kPromptColumn + int(at);
    e.refused = Spaces(int(covered.size()));
    e.arrow = Spaces(picture::kTextColumns - kPromptColumn);
    CheckLayout(e.accepted.size() == 69, "the accepted-angle eraser is not 69 spaces");
    CheckLayout(e.refused_column == 58 && e.refused.size() == 8,
                "the refused-angle eraser is not 8 spaces at column 58");
    CheckLayout(e.arrow.size() == 76, "the arrow prompt's eraser is not 76 spaces");
    return e;
  }();
  return kErasers;
}

void Lesson::FillLabels() {
  const Texts& texts = LessonTexts();
  state.MM.fill(picture::Cp932String());
  std::size_t next = 0;
  state.I = 1;
  do {
    state.MM[static_cast<std::size_t>(state.I)] = texts.labels[next++];
    state.I = Store(Wide(state.I) + 1);
  } while (state.I <= kLabelCount);
}

void Lesson::ResetAttempt() {
  state.X2 = kPointA.x;
  state.Y2 = kPointA.y;
  state.CON = 0;
  state.NUL = 0;
  state.IR1 = kVertexCircleColor;
  state.IR2 = kVertexLabelColor;
  state.IR3 = kExtensionLineColor;
  state.IR4 = kGridColor;
  state.KEIKOKU = 0;
  state.SEIKOU = 0;
  // Every attempt measures its first angle from the first extension line,
  // which points east; a heading left over from the attempt before would
  // draw a figure that does not match the angles typed.
  state.GAIK = 0;
}

void Lesson::PrintAt(int column, int row, const picture::Cp932String& text) {
  screen_.PsLOCATE(column, row);
  screen_.PsPRINTs();
  screen_.PsPRINT5(screen::Separator::kLast, text);
  screen_.PsPRINTend();
}

KeyRead Lesson::WaitForKey() {
  for (;;) {
    KeyRead key = screen_.PfINKEY24();
    if (key.size() != 0) return key;
    screen_.PbCheckTrapMsg();
  }
}

}  // namespace lesson
