#pragma once

#include <array>
#include <cstddef>

#include "picture/cp932.h"

namespace lesson {

// The vertex labels "Ｂ" to "Ｚ".
inline constexpr std::size_t kLabelCount = 25;

// Every text the lesson shows, as the source carries it in UTF-8; this file
// is the only one of the lesson that holds Japanese text, so that a change of
// wording is made here and nowhere else.
inline constexpr std::array<const char*, 4> kHowToSource = {
    "＊＊　操作方法　＊＊",
    "１．外角の大きさを考えて入力します。",
    "２．↑キーで辺の長さを決めます。",
    "３．それを繰り返して最初の位置Ａに戻って下さい。",
};
inline constexpr const char kQuestion1Source[] = "外角について、どのような条件があれば、";
inline constexpr const char kQuestion2Source[] = "元に戻れるかみつけましょう。";
inline constexpr const char kPressEnterSource[] = "わかったら、エンターキーを押して下さい。";
inline constexpr const char kAnglePromptSource[] =
    "外角の大きさを入力して下さい。（１８０未満、やり直し＝０、終了＝－１）";
// The characters of the angle prompt that a refused angle blanks.
inline constexpr const char kRefusedCoversSource[] = "０、終了";
inline constexpr const char kArrowPromptSource[] =
    "↑キーを押して線を伸ばし、長さが決まったらエンターキーを押して下さい。";
inline constexpr const char kTimesSource[] = "回目";
inline constexpr const char kDegreesSource[] = "度";
inline constexpr const char kAdviceSource[] = "外角の考え方はこれで良かったか、もう一度図を見てみよう。";
inline constexpr const char kQuitPromptSource[] = "終了しますか。（Ｙ＝１，Ｎ＝９）";
inline constexpr const char kLabelASource[] = "Ａ";
// The labels are carried in two rows, as the fill takes them.
inline constexpr const char* kLabelRowsSource[2][13] = {
    {"Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ", "Ｎ"},
    {"Ｏ", "Ｐ", "Ｑ", "Ｒ", "Ｓ", "Ｔ", "Ｕ", "Ｖ", "Ｗ", "Ｘ", "Ｙ", "Ｚ", nullptr},
};

// The lesson's texts in code page 932, converted once from the UTF-8 the
// source carries.
struct Texts {
  std::array<picture::Cp932String, 4> how_to;  // the four instruction lines
  picture::Cp932String question_1;
  picture::Cp932String question_2;
  picture::Cp932String press_enter;
  picture::Cp932String angle_prompt;
  picture::Cp932String refused_covers;  // what of angle_prompt a refused angle blanks
  picture::Cp932String arrow_prompt;
  picture::Cp932String times;    // "回目"
  picture::Cp932String degrees;  // "度"
  picture::Cp932String advice;
  picture::Cp932String quit_prompt;
  picture::Cp932String label_a;
  std::array<picture::Cp932String, kLabelCount> labels;  // "Ｂ" to "Ｚ"
  picture::Cp932String key_end;                          // "1"
  picture::Cp932String key_repeat;                       // "9"
};

// The one set of texts.
const Texts& LessonTexts();

}  // namespace lesson
