#include "screen/line_editor.h"

#include <cstdint>
#include <optional>
#include <string>

#include "screen/number_text.h"

namespace screen {

namespace {

// What the row shows of a typed key.
picture::Cp932String EchoOf(Key key) {
  // The full-width forms of a number show as their one-byte forms, so that
  // a number typed with the input method on fits the row as typed.
  if (key.size() == 2) {
    if (const std::optional<uint8_t> narrow = NarrowNumberForm(key.code())) return KeyText(*narrow);
  }
  return key.text();
}

}  // namespace

void LineEditor::Open(const picture::Cp932String& prompt, int column, int row, picture::Color colour) {
  prompt_ = prompt;
  column_ = column;
  row_ = row;
  keys_.clear();
  cut_ = false;
  open_ = true;
  ClearEcho(colour);
}

void LineEditor::ClearEcho(picture::Color colour) {
  if (column_ < picture::kTextColumns) {
    const int from = column_ < 0 ? 0 : column_;
    text_.Write(from, row_, picture::Cp932String(std::string(std::size_t(picture::kTextColumns - from), ' ')), colour);
  }
}

int LineEditor::EchoWidth() const {
  int width = 0;
  for (const Key key : keys_) width += int(EchoOf(key).size());
  return width;
}

void LineEditor::Refuse(picture::Color colour) {
  keys_.clear();
  cut_ = false;
  ClearEcho(colour);
}

LineKey LineEditor::Take(Key key, picture::Color colour) {
  if (key == Key::Byte(kKeyEnter)) {
    picture::Cp932String typed;
    for (const Key k : keys_) typed.Append(k.text());
    const std::optional<float> value = ParseNumber(typed);
    // A line that is not a number, or from which a key was left out because
    // it did not fit, reaches nothing: a slip of the finger cannot read as 0
    // or as a shorter number and wipe the figure. The student hears it and
    // types the line again.
    if (!value || cut_) {
      Refuse(colour);
      return LineKey::kRefused;
    }
    value_ = *value;
    open_ = false;
    return LineKey::kEntered;
  }
  if (key == Key::Byte(kKeyBackspace)) {
    if (keys_.empty()) return LineKey::kTaken;
    // What the row shows is being edited now: it is the line again.
    keys_.pop_back();
    cut_ = false;
    ClearEcho(colour);
    int column = column_;
    for (const Key k : keys_) column = text_.Write(column, row_, EchoOf(k), colour);
    return LineKey::kTaken;
  }
  const bool printable = key.size() == 2 || (key.size() == 1 && key[0] >= 0x20 && key[0] != 0x7F);
  if (!printable) return LineKey::kTaken;
  const picture::Cp932String echo = EchoOf(key);
  const int column = column_ + EchoWidth();
  if (column_ < 0 || column + int(echo.size()) > picture::kTextColumns) {
    // The row is full: the key is left out, and the line no longer holds
    // what was typed.
    cut_ = true;
    return LineKey::kRefused;
  }
  text_.Write(column, row_, echo, colour);
  keys_.push_back(key);
  return LineKey::kTaken;
}

}  // namespace screen
