#pragma once

#include <array>
#include <cstddef>

#include "screen/cp932.h"

namespace lesson {

// The vertex labels "Ｂ" to "Ｚ".
inline constexpr std::size_t kLabelCount = 25;

// The lesson's texts in code page 932, converted once from the UTF-8 the
// source carries.
struct Texts {
  std::array<screen::Cp932String, 4> how_to;  // the four instruction lines
  screen::Cp932String question_1;
  screen::Cp932String question_2;
  screen::Cp932String press_enter;
  screen::Cp932String angle_prompt;
  screen::Cp932String arrow_prompt;
  screen::Cp932String times;    // "回目"
  screen::Cp932String degrees;  // "度"
  screen::Cp932String advice;
  screen::Cp932String quit_prompt;
  screen::Cp932String label_a;
  std::array<screen::Cp932String, kLabelCount> labels;  // "Ｂ" to "Ｚ"
  screen::Cp932String key_end;                          // "1"
  screen::Cp932String key_repeat;                       // "9"
};

// The one set of texts.
const Texts& LessonTexts();

}  // namespace lesson
