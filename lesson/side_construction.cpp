#include <cmath>

#include "lesson/layout.h"
#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "lesson/texts.h"
#include "screen/keys.h"

namespace lesson {

using picture::Color;

namespace {

// Stands in for pi, as a 32-bit constant: exactly 3.1415901184082031.
constexpr float kAngleFactor = 3.14159f;

// The last entry of the label table.
constexpr int kLastLabel = int(kLabelTableSize) - 1;

// The label of the vertex that ends side CON: the table has 31 entries, 0 to
// 30, and any side past them gets the empty label like sides 26 to 30.
const picture::Cp932String& LabelFor(const LessonState& s) {
  static const picture::Cp932String kNoLabel;
  if (s.CON >= 0 && s.CON <= kLastLabel) return s.MM[static_cast<std::size_t>(s.CON)];
  return kNoLabel;
}

}  // namespace

// Nothing leaves the stretching loop but Enter and a closed figure. The arrow
// prompt is shown again after every press that moved the tip, but not after a
// key that meant nothing.
Lesson::SideOutcome Lesson::BuildSide() {
  StartSide();
  TurnHeading();
  for (;;) {
    PrintAt(kPromptColumn, kPromptRow, LessonTexts().arrow_prompt);
    const SideKey key = WaitForSideKey();
    if (key == SideKey::kFix) {
      FixVertex();
      return SideOutcome::SideFixed;
    }
    StepLength(key);
    MoveTip();
    if (TipIsBackAtA()) {
      CloseFigure();
      return SideOutcome::Closed;
    }
    // The first press of an attempt only arms the test, so that the tip
    // leaving A does not count as its coming back.
    state.NUL = 1;
  }
}

void Lesson::StartSide() {
  LessonState& s = state;
  s.X1 = s.X2;
  s.Y1 = s.Y2;
  s.CON = Store(Wide(s.CON) + 1);
  s.II = 0;
}

void Lesson::TurnHeading() {
  LessonState& s = state;
  s.GAIK = Store(Wide(s.GAIK) + Wide(s.KAKU));
  if (s.GAIK >= kFullTurn) s.GAIK = Store(Wide(s.GAIK) - kFullTurn);
  s.GAI0 = Store(kFullTurn - Wide(s.GAIK));
  // The product first, then the division, with no rounding in between.
  s.RAD = Store(Wide(kAngleFactor) * Wide(s.GAI0) / kHalfTurn);
}

Lesson::SideKey Lesson::WaitForSideKey() {
  for (;;) {
    state.A = WaitForKey();
    if (state.A.size() != 1) continue;
    if (state.A[0] == screen::kKeyUp) return SideKey::kStretch;
    if (state.A[0] == screen::kKeyDown) return SideKey::kShorten;
    if (state.A[0] == screen::kKeyEnter) return SideKey::kFix;
    // Any other key means nothing here and is dropped.
  }
}

void Lesson::StepLength(SideKey key) {
  LessonState& s = state;
  // The dot goes round the tip where it stands before the move, so the dots
  // lag one step behind the tip.
  if (key == SideKey::kStretch) {
    screen_.PsCIRCLE(s.X2, s.Y2, kTraceDotRadius, Color(kTraceDotColor));
    s.II = Store(Wide(s.II) + kLengthStep);
  } else {
    screen_.PsCIRCLE(s.X2, s.Y2, kTraceDotRadius, Color(kBackgroundColor));
    s.II = Store(Wide(s.II) - kLengthStep);
  }
}

void Lesson::MoveTip() {
  LessonState& s = state;
  s.X2 = Store(Wide(s.II) * WideCos(s.RAD) + Wide(s.X1));
  s.Y2 = Store(Wide(s.II) * WideSin(s.RAD) + Wide(s.Y1));
  // A side never has length 0 while it is being stretched: back on its
  // start it stands at one step, with the tip left where it is.
  if (s.X2 == s.X1 && s.Y2 == s.Y1) s.II = Store(Wide(s.II) + kLengthStep);
}

bool Lesson::TipIsBackAtA() const {
  const LessonState& s = state;
  return s.NUL == 1 && std::fabs(Wide(s.X2) - kPointA.x) < kClosingTolerance &&
         std::fabs(Wide(s.Y2) - kPointA.y) < kClosingTolerance;
}

void Lesson::FixVertex() {
  LessonState& s = state;
  PrintAt(kPromptColumn, kPromptRow, Erasers().arrow);
  if (s.Y2 > kAdviceBaselineY) s.KEIKOKU = 1;
  // The extension line carries the side on beyond the tip by its own length.
  s.X0 = Store(Wide(s.X2) - Wide(s.X1) + Wide(s.X2));
  s.Y0 = Store(Wide(s.Y2) - Wide(s.Y1) + Wide(s.Y2));
  DrawVertexMarker(s.X2, s.Y2, LabelFor(s), s.X0, s.Y0);
}

void Lesson::CloseFigure() {
  // The closing tip gets no marker of its own: the trace runs up to A's.
  ReportSide();
  SignalClosure();
  state.SEIKOU = 1;
}

void Lesson::SignalClosure() {
  screen_.PsBEEP();
  state.U = 1;
  while (state.U <= kClosurePausePasses) {
    screen_.PbCheckTrapMsg();
    state.U = Store(Wide(state.U) + 1);
  }
}

}  // namespace lesson
