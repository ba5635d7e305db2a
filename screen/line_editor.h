#pragma once

#include <vector>

#include "picture/color.h"
#include "picture/cp932.h"
#include "picture/text_layer.h"
#include "screen/keys.h"

// The line editor of a number prompt: the keys typed after the prompt, their
// echo on the prompt's row, Backspace, and reading the line as a number when
// Enter is pressed. It writes only to the text layer it was given; beeping,
// the trace, the host's text input and where the cursor goes afterwards are
// the caller's.

namespace screen {

// What one key did to an open line.
enum class LineKey {
  kTaken,    // typed, erased, or nothing to do with the line
  kRefused,  // the caller beeps: the line is no number, or the row is full
  kEntered,  // Enter on a number: the line is closed and value() holds it
};

class LineEditor {
 public:
  // Echoes onto text, which must outlive the editor.
  explicit LineEditor(picture::TextLayer& text) : text_(text) {}

  // Opens an empty line after a prompt that ends at (column, row), and
  // blanks the rest of the row.
  void Open(const picture::Cp932String& prompt, int column, int row, picture::Color colour);
  // Closes the line without a number (the program ended).
  void Close() { open_ = false; }
  // Handles one key; the echo is written in colour.
  LineKey Take(Key key, picture::Color colour);

  // Whether a line is open.
  bool open() const { return open_; }
  // The prompt of the line opened last.
  const picture::Cp932String& prompt() const { return prompt_; }
  // The row the line was typed on.
  int row() const { return row_; }
  // The number of the line entered last.
  float value() const { return value_; }

 private:
  // Empties the line and its echo: the line is typed again.
  void Refuse(picture::Color colour);
  void ClearEcho(picture::Color colour);
  // The columns the typed line takes on the row.
  int EchoWidth() const;

  picture::TextLayer& text_;
  bool open_ = false;
  picture::Cp932String prompt_;
  int column_ = 0;  // the first column after the prompt
  int row_ = 0;
  std::vector<Key> keys_;  // the keys of the line typed so far
  bool cut_ = false;       // a key was left out since the row was full
  float value_ = 0;
};

}  // namespace screen
