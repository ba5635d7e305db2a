#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/key_script.h"
#include "picture/text_layer.h"

namespace screen {
namespace {

// The keys of a key script, all at once.
std::vector<Key> KeysOf(std::string_view script) {
  io::KeyScript keys = *io::KeyScript::Parse(script, nullptr);
  std::vector<Key> out;
  while (const std::optional<Key> key = keys.Next()) out.push_back(*key);
  return out;
}

// The row from a column to the end, trailing spaces removed.
std::string RowFrom(const picture::TextLayer& text, int row, int column) {
  std::string out;
  for (int c = column; c < picture::kTextColumns; ++c) out += char(text.At(c, row).byte);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

char Letter(LineKey outcome) {
  switch (outcome) {
    case LineKey::kTaken:
      return 'T';
    case LineKey::kRefused:
      return 'R';
    case LineKey::kEntered:
      return 'E';
  }
  return '?';
}

TEST(LineEditor, KeysOnTheAnglePromptsRow) {
  // The angle prompt leaves six columns after column 74. Outcomes are one
  // letter a key: T taken, R refused (the caller beeps), E entered.
  struct Case {
    const char* script;
    const char* outcomes;
    const char* echo;  // what the row shows after the prompt at the end
    std::optional<float> value;
  };
  const Case cases[] = {
      {R"("90" enter)", "TTE", "90", 90},
      {R"("１２０" enter)", "TTTE", "120", 120},  // full-width digits show narrow
      {R"("ー５" enter)", "TTE", "-5", -5},
      {R"("12" bs "3" enter)", "TTTTE", "13", 13},
      {R"("１" bs "7" enter)", "TTTE", "7", 7},  // Backspace takes a two-byte key whole
      {R"(bs bs "4" enter)", "TTTE", "4", 4},
      {R"(tab up "5" enter)", "TTTE", "5", 5},  // control keys reach nothing
      {R"("123456" enter)", "TTTTTTE", "123456", 123456},
      // The seventh key does not fit: it is left out, and the line, no longer
      // what was typed, is refused whole.
      {R"("1234567" enter)", "TTTTTTRR", "", std::nullopt},
      // Erasing makes what the row shows the line again.
      {R"("1234567" bs enter)", "TTTTTTRTE", "12345", 12345},
      {R"(enter)", "R", "", std::nullopt},
      {R"("abc" enter)", "TTTR", "", std::nullopt},
      {R"("x" enter "7" enter)", "TRTE", "7", 7},
      {R"("1e39" enter)", "TTTTR", "", std::nullopt},
  };
  for (const Case& c : cases) {
    picture::TextLayer text;
    text.Write(0, 1, picture::Cp932String(std::string(picture::kTextColumns, 'Z')), picture::Color(7));
    LineEditor editor(text);
    editor.Open(picture::Cp932Literal("P"), 74, 1, picture::Color(7));
    EXPECT_EQ(RowFrom(text, 1, 74), "") << c.script << ": the row after the prompt is blanked";
    std::string outcomes;
    for (const Key key : KeysOf(c.script)) outcomes += Letter(editor.Take(key, picture::Color(7)));
    EXPECT_EQ(outcomes, c.outcomes) << c.script;
    EXPECT_EQ(RowFrom(text, 1, 74), c.echo) << c.script;
    EXPECT_EQ(text.RowUtf8(1).substr(0, 74), std::string(74, 'Z')) << c.script << ": the prompt is left alone";
    EXPECT_EQ(editor.open(), !c.value.has_value()) << c.script;
    if (c.value) {
      EXPECT_EQ(editor.value(), *c.value) << c.script;
    }
  }
}

TEST(LineEditor, APromptThatLeavesNoRoomRefusesEveryKey) {
  // A prompt that ends at the row's end, beyond it, or left of the layer
  // leaves nowhere to echo; a key written there anyway would land on the
  // prompt or nowhere and the line would not be what the row shows.
  for (const int column : {picture::kTextColumns, picture::kTextColumns + 5, -3}) {
    picture::TextLayer text;
    LineEditor editor(text);
    editor.Open(picture::Cp932String(), column, 2, picture::Color(7));
    EXPECT_EQ(editor.Take(Key::Byte('5'), picture::Color(7)), LineKey::kRefused) << column;
    EXPECT_EQ(editor.Take(Key::Byte(kKeyEnter), picture::Color(7)), LineKey::kRefused) << column;
    EXPECT_EQ(text.RowUtf8(2), "") << column;
  }
}

TEST(LineEditor, EchoTakesTheColourOfEachKeysMoment) {
  picture::TextLayer text;
  LineEditor editor(text);
  editor.Open(picture::Cp932String(), 0, 0, picture::Color(7));
  editor.Take(Key::Byte('1'), picture::Color(2));
  editor.Take(Key::Byte('2'), picture::Color(4));
  EXPECT_EQ(text.At(0, 0).color, picture::Color(2));
  EXPECT_EQ(text.At(1, 0).color, picture::Color(4));
}

}  // namespace
}  // namespace screen
