#include <cmath>

#include "lesson/layout.h"
#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "lesson/texts.h"
#include "screen/keys.h"

namespace lesson {

using screen::Color;

namespace {

// Stands in for pi, as a 32-bit constant: exactly 3.1415901184082031.
constexpr float kAngleFactor = 3.14159f;

// The last entry of the label table.
constexpr int kLastLabel = int(kLabelTableSize) - 1;

// The label of the vertex that ends side CON: the table has 31 entries, 0 to
// 30, and any side past them gets the empty label like sides 26 to 30.
const screen::Cp932String& LabelFor(const LessonState& s) {
  static const screen::Cp932String no_label;
  if (s.CON >= 0 && s.CON <= kLastLabel) return s.MM[static_cast<std::size_t>(s.CON)];
  return no_label;
}

}  // namespace

SideOutcome Lesson::BuildSide() {
  const Texts& texts = LessonTexts();
  LessonState& s = state;

  s.X1 = s.X2;
  s.Y1 = s.Y2;
  s.CON = Store(Wide(s.CON) + 1);
  s.II = 0;

  s.GAIK = Store(Wide(s.GAIK) + Wide(s.KAKU));
  if (s.GAIK >= kFullTurn) s.GAIK = Store(Wide(s.GAIK) - kFullTurn);
  s.GAI0 = Store(kFullTurn - Wide(s.GAIK));
  s.RAD = Store(Wide(kAngleFactor) * Wide(s.GAI0) / kHalfTurn);

  for (;;) {
    PrintAt(kPromptColumn, kPromptRow, texts.arrow_prompt);

    bool moved = false;
    while (!moved) {
      s.A = WaitForKey();
      if (s.A.size() != 1) continue;
      switch (s.A[0]) {
        case screen::kKeyUp:
          screen_.PsCIRCLE(s.X2, s.Y2, kTraceDotRadius, Color(kTraceDotColor));
          s.II = Store(Wide(s.II) + kLengthStep);
          moved = true;
          break;
        case screen::kKeyDown:
          screen_.PsCIRCLE(s.X2, s.Y2, kTraceDotRadius, Color(kBackgroundColor));
          s.II = Store(Wide(s.II) - kLengthStep);
          moved = true;
          break;
        case screen::kKeyEnter: {
          PrintAt(kPromptColumn, kPromptRow, Erasers().arrow);
          if (s.Y2 > kAdviceBaselineY) s.KEIKOKU = 1;
          s.X0 = Store(Wide(s.X2) - Wide(s.X1) + Wide(s.X2));
          s.Y0 = Store(Wide(s.Y2) - Wide(s.Y1) + Wide(s.Y2));
          DrawVertexMarker(s.X2, s.Y2, LabelFor(s), s.X0, s.Y0);
          return SideOutcome::SideFixed;
        }
        default:
          break;  // other keys mean nothing here; the prompt stays as it is
      }
    }

    s.X2 = Store(Wide(s.II) * std::cos(Wide(s.RAD)) + Wide(s.X1));
    s.Y2 = Store(Wide(s.II) * std::sin(Wide(s.RAD)) + Wide(s.Y1));
    // A side never has length 0 while it is being stretched: back on its
    // start it stands at one step, with the tip left where it is.
    if (s.X2 == s.X1 && s.Y2 == s.Y1) s.II = Store(Wide(s.II) + kLengthStep);

    if (s.NUL == 1 && std::fabs(Wide(s.X2) - kPointA.x) < kClosingTolerance &&
        std::fabs(Wide(s.Y2) - kPointA.y) < kClosingTolerance) {
      ReportSide();
      SignalClosure();
      s.SEIKOU = 1;
      return SideOutcome::Closed;
    }
    s.NUL = 1;
  }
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
