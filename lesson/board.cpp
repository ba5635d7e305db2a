/*
 * Draws the board an attempt starts on: the grid first, then the marker of A over it. Colours and
 * A's place come from the lesson's state, so ResetAttempt must run before DrawBoard. The grid loop
 * leaves state.I at 400.
 */
#include "lesson/layout.h"
#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "lesson/texts.h"

namespace lesson {

using picture::Color;

void Lesson::DrawBoard() {
  DrawGrid();
  DrawStartMarker();
}

void Lesson::DrawGrid() {
  state.I = kGridTop;
  do {
    screen_.PsLINE(kLeftEdge, state.I, kRightEdge, state.I, Color(int(state.IR4)));
    state.I = Store(Wide(state.I) + kGridStep);
  } while (state.I <= kGridBottom);
  // The baseline through A, in two pieces that leave room for the first
  // extension line.
  screen_.PsLINE(kLeftEdge, kPointA.y, kPointA.x, kPointA.y, Color(int(state.IR4)));
  screen_.PsLINE(kFirstExtensionEnd.x, kPointA.y, kRightEdge, kPointA.y, Color(int(state.IR4)));
}

// The line's end is fixed, so X2 and Y2 must still hold A.
void Lesson::DrawStartMarker() {
  DrawVertexMarker(state.X2, state.Y2, LessonTexts().label_a, kFirstExtensionEnd.x, kFirstExtensionEnd.y);
}

void Lesson::DrawVertexMarker(float x, float y, const picture::Cp932String& label, float end_x, float end_y) {
  screen_.PsCIRCLE(x, y, kVertexRadius, Color(int(state.IR1)));
  // For A at (300, 300) the label's corner is (293, 308).
  screen_.PsSYMBOL40(Store(Wide(x) - kLabelLeft), Store(Wide(y) + kLabelDrop), kLabelScale, kLabelScale,
                     Color(int(state.IR2)), label);
  screen_.PsLINE(x, y, end_x, end_y, Color(int(state.IR3)));
}

}  // namespace lesson
