#pragma once

#include "picture/cp932.h"
#include "picture/geometry.h"
#include "picture/text_layer.h"

namespace lesson {

// Where the lesson puts things, each value named once. Everything is a whole
// number, so a value stored into a 32-bit float or widened to double for an
// expression is exactly the number written here.

// A point of the board in pixels.
struct BoardPoint {
  int x;
  int y;
};

// ---- The board ----

// The start point A, where every attempt begins and every figure must close.
inline constexpr BoardPoint kPointA{300, 300};
// The first extension line points east from A and is this long; the heading
// is measured counter-clockwise from it.
inline constexpr int kFirstExtensionLength = 100;
inline constexpr BoardPoint kFirstExtensionEnd{kPointA.x + kFirstExtensionLength, kPointA.y};
// The screen's first and last pixel columns, between which the grid runs.
inline constexpr int kLeftEdge = 0;
inline constexpr int kRightEdge = picture::kScreenWidth - 1;
// The horizontal grid lines: y = 100, 150, ..., 350.
inline constexpr int kGridTop = 100;
inline constexpr int kGridStep = 50;
inline constexpr int kGridBottom = 350;

// A vertex is marked by a ring of this radius, with its label hanging below
// it: the label's top left corner lies this far left of and below the vertex.
inline constexpr int kVertexRadius = 2;
inline constexpr int kLabelLeft = 7;
inline constexpr int kLabelDrop = 8;
// Labels are drawn at the font's own size, both ways.
inline constexpr int kLabelScale = 1;
// The dots that trace a side while it is stretched.
inline constexpr int kTraceDotRadius = 1;

// The colours that every attempt starts with, in the lesson's IR1 to IR4.
inline constexpr int kVertexCircleColor = 15;
inline constexpr int kVertexLabelColor = 13;
inline constexpr int kExtensionLineColor = 7;
inline constexpr int kGridColor = 9;
// A stretching press leaves a dot in this colour; a shortening press paints
// its dot in the background colour, which leaves gaps in whatever was there.
inline constexpr int kTraceDotColor = 7;
inline constexpr int kBackgroundColor = 0;

// ---- The construction of a side ----

// Degrees in a whole turn and in half of one: the heading is kept below a
// whole turn, an exterior angle must stay below half of one.
inline constexpr int kFullTurn = 360;
inline constexpr int kHalfTurn = 180;
// One press of an arrow key stretches or shortens a side by this many pixels.
inline constexpr int kLengthStep = 2;
// The tip closes the figure once it lies closer than this to A on both axes.
inline constexpr int kClosingTolerance = 2;
// A vertex fixed below this line (a greater y) earns the advice at the end
// of the attempt.
inline constexpr int kAdviceBaselineY = 310;
// The passes of event servicing that make the pause after a closed figure.
inline constexpr int kClosurePausePasses = 2000;

// ---- The text layer ----

// Text colours by their role.
inline constexpr int kQuestionColor = 5;     // the two question lines
inline constexpr int kAnglePromptColor = 6;  // the angle prompt when first asked
inline constexpr int kTextColor = 7;         // every other text, and a prompt asked again

// The prompts, and the row they share, start here.
inline constexpr int kPromptColumn = 4;
inline constexpr int kPromptRow = 1;
// The instruction and question screens.
inline constexpr int kInstructionColumn = 10;
inline constexpr int kHowToRow = 2;              // the four instruction lines from here
inline constexpr int kQuestionRowWithHowTo = 7;  // the question under them
inline constexpr int kPressEnterRow = 9;         // and the line that asks for a key
inline constexpr int kQuestionRowAlone = 2;      // the question on the question screen
// The side report lines: side n's stands on row n + kReportRowOffset.
inline constexpr int kReportColumn = 60;
inline constexpr int kReportRowOffset = 4;
// The advice and the quit prompt, both at the start of the same row.
inline constexpr int kEndColumn = 0;
inline constexpr int kEndRow = 22;

// The runs of spaces that blank parts of the prompt row. Their places and
// lengths follow from the texts they blank, so they are worked out once from
// those texts rather than counted by hand.
struct PromptErasers {
  // After an accepted angle: one byte short of the angle prompt, from the
  // prompt's column; the prompt's last byte and the typed angle are left.
  picture::Cp932String accepted;
  // After a refused angle: the prompt's own characters that
  // Texts::refused_covers names, at the column where they stand; the prompt
  // asked again prints over them.
  int refused_column;
  picture::Cp932String refused;
  // After Enter has fixed a side: the rest of the row from the prompt's
  // column, which covers the arrow prompt.
  picture::Cp932String arrow;
};

// The one set of erasers.
const PromptErasers& Erasers();

}  // namespace lesson
