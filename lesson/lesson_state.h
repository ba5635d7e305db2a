#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "picture/cp932.h"
#include "screen/runtime.h"

namespace lesson {

// A key as the runtime's key read gives it: empty when no key was waiting,
// else one character. The lesson looks at a key only through size() and [],
// so it follows whatever type the read returns.
using KeyRead = decltype(std::declval<screen::Runtime&>().PfINKEY24());

// The label table has entries 0 to 30; side n ends at the vertex labelled by
// entry n.
inline constexpr std::size_t kLabelTableSize = 31;

// Everything the lesson knows, shared by all its routines. The variable names
// are the lesson's own short names; several are romanised Japanese words.
// Every number is a 32-bit float: an assignment evaluates its right-hand side
// in double precision from these stored values and rounds once as it stores.
struct LessonState {
  float GAIK = 0;        // heading in degrees, the running sum of the angles, kept in [0, 360)
  float KAKU = 0;        // the exterior angle typed at the prompt
  float CON = 0;         // number of the side being built or last built
  float GAI0 = 0;        // 360 - GAIK
  float RAD = 0;         // direction of the current side, radians
  float II = 0;          // signed length of the current side, pixels
  float X1 = 0, Y1 = 0;  // start of the current side
  float X2 = 0, Y2 = 0;  // the tip
  float X0 = 0, Y0 = 0;  // far end of the last extension line
  float IR1 = 0;         // colour of the vertex circles
  float IR2 = 0;         // colour of the vertex labels
  float IR3 = 0;         // colour of the extension lines
  float IR4 = 0;         // colour of the grid and the baseline
  float NUL = 0;         // 1 once the closure test is armed
  float SEIKOU = 0;      // 1 once the tip has come back to A ("success")
  float KEIKOKU = 0;     // 1 once a vertex was fixed below y = 310 ("warning")
  float I = 0;           // loop counter of the label fill and of the grid
  float U = 0;           // counter of the pause after closing
  KeyRead A;             // last key read at the instruction screen or while a side is built
  KeyRead R;             // last key read at the quit prompt
  std::array<picture::Cp932String, kLabelTableSize> MM;  // vertex labels; entry n ends side n
};

}  // namespace lesson
