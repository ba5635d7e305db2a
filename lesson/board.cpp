#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "lesson/texts.h"

namespace lesson {

using screen::Color;

void Lesson::DrawGrid() {
  state.I = 100;
  do {
    screen_.PsLINE(0, state.I, 639, state.I, Color(int(state.IR4)));
    state.I = Store(Wide(state.I) + 50);
  } while (state.I <= 350);
  // The baseline through A, in two pieces that leave room for the first
  // extension line.
  screen_.PsLINE(0, 300, 300, 300, Color(int(state.IR4)));
  screen_.PsLINE(400, 300, 639, 300, Color(int(state.IR4)));
}

void Lesson::DrawStartMarker() { DrawVertexMarker(state.X2, state.Y2, LessonTexts().label_a, 400, 300); }

void Lesson::DrawVertexMarker(float x, float y, const screen::Cp932String& label, float end_x, float end_y) {
  screen_.PsCIRCLE(x, y, 2, Color(int(state.IR1)));
  screen_.PsSYMBOL40(Store(Wide(x) - 7), Store(Wide(y) + 8), 1, 1, Color(int(state.IR2)), label);
  screen_.PsLINE(x, y, end_x, end_y, Color(int(state.IR3)));
}

}  // namespace lesson
