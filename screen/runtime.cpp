#include "screen/runtime.h"

#include <cstdarg>
#include <cstdio>

#include "screen/number_text.h"
#include "screen/painter.h"

namespace screen {

namespace {

// The text as a double-quoted UTF-8 string for the trace.
std::string Quoted(const std::string& utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
  return out;
}

// Cursor positions are kept within a range where arithmetic on them cannot
// overflow; anything beyond it is off the layer all the same.
int ClampPosition(int v) { return v < -100000 ? -100000 : v > 100000 ? 100000 : v; }

}  // namespace

Runtime::Runtime(Host& host) : host_(host) {}

void Runtime::Trace(const char* format, ...) {
  if (tracer_ == nullptr) return;
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (std::size_t(n) < sizeof buffer) {
    tracer_->Line(std::string_view(buffer, std::size_t(n)));
    return;
  }
  std::string long_line(std::size_t(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(long_line.data(), long_line.size(), format, args);
  va_end(args);
  long_line.pop_back();
  tracer_->Line(long_line);
}

void Runtime::PsCLS() {
  graphics_.Fill(Color(0));
  text_.Clear();
  cursor_column_ = 0;
  cursor_row_ = 0;
  Trace("CLS");
  Changed();
}

void Runtime::PsLINE(float x1, float y1, float x2, float y2, Color colour) {
  Painter(graphics_).DrawLine({x1, y1}, {x2, y2}, colour);
  Trace("LINE %.9g %.9g %.9g %.9g %d", double(x1), double(y1), double(x2), double(y2), colour.index());
  Changed();
}

void Runtime::PsCIRCLE(float x, float y, float r, Color colour) {
  Painter(graphics_).DrawCircle({x, y}, r, colour);
  Trace("CIRCLE %.9g %.9g %.9g %d", double(x), double(y), double(r), colour.index());
  Changed();
}

void Runtime::PsSYMBOL40(float x, float y, int scale_x, int scale_y, Color colour, const Cp932String& text) {
  Painter(graphics_).DrawText({x, y}, scale_x, scale_y, colour, text);
  if (tracer_ != nullptr) {
    Trace("SYMBOL %.9g %.9g %d %d %d %s", double(x), double(y), scale_x, scale_y, colour.index(),
          Quoted(Utf8FromCp932(text)).c_str());
  }
  Changed();
}

void Runtime::PsLOCATE(int column, int row) {
  cursor_column_ = ClampPosition(column);
  cursor_row_ = ClampPosition(row);
  Trace("LOCATE %d %d", column, row);
}

void Runtime::PsCOLOR(Color colour) {
  // An invalid colour would make later text invisible; the colour in force
  // stays instead.
  if (colour.valid()) text_color_ = colour;
  Trace("COLOR %d", colour.index());
}

void Runtime::PsPRINTs() {
  print_trace_.clear();
  last_separator_ = Separator::kLast;
}

void Runtime::Print(const Cp932String& text) {
  cursor_column_ = ClampPosition(text_.Write(cursor_column_, cursor_row_, text, text_color_));
  if (tracer_ != nullptr) print_trace_ += Utf8FromCp932(text);
  Changed();
}

void Runtime::PsPRINT4(float number, Separator separator) {
  Print(FormatNumberItem(number));
  last_separator_ = separator;
}

void Runtime::PsPRINT5(Separator separator, const Cp932String& text) {
  Print(text);
  last_separator_ = separator;
}

void Runtime::PsPRINTend() {
  if (tracer_ != nullptr) Trace("PRINT %s", Quoted(print_trace_).c_str());
  print_trace_.clear();
  // An output whose last item says another follows leaves the cursor after
  // it; otherwise the output ends its line.
  if (last_separator_ == Separator::kLast) {
    cursor_column_ = 0;
    cursor_row_ = ClampPosition(cursor_row_ + 1);
  }
}

Cp932String Runtime::PfINKEY24() {
  if (keys_.empty()) host_.ServiceEvents(*this, WaitMode::kPoll);
  if (keys_.empty()) {
    lesson_polling_ = true;
    return {};
  }
  lesson_polling_ = false;
  Cp932String key = keys_.Pop();
  if (tracer_ != nullptr) Trace("KEY %s", KeyName(key).c_str());
  return key;
}

void Runtime::PbCheckTrapMsg() {
  // A lesson that has just found the queue empty is waiting for a key: the
  // host may then sleep until an event arrives instead of letting it spin.
  const WaitMode mode = lesson_polling_ ? WaitMode::kUntilEvent : WaitMode::kPoll;
  lesson_polling_ = false;
  host_.ServiceEvents(*this, mode);
}

void Runtime::PsINPUTs(const Cp932String& prompt) {
  prompt_ = prompt;
  echo_row_ = cursor_row_;
  echo_column_ = ClampPosition(text_.Write(cursor_column_, cursor_row_, prompt, text_color_));
  line_ = Cp932String();
  line_open_ = true;
  ClearEcho();
}

void Runtime::ClearEcho() {
  if (echo_column_ < kTextColumns) {
    const int from = echo_column_ < 0 ? 0 : echo_column_;
    text_.Write(from, echo_row_, Cp932String(std::string(std::size_t(kTextColumns - from), ' ')), text_color_);
  }
  Changed();
}

void Runtime::PsINPUT(float& variable) {
  if (!line_open_) PsINPUTs(Cp932String());
  for (;;) {
    if (keys_.empty()) {
      host_.ServiceEvents(*this, WaitMode::kUntilEvent);
      continue;
    }
    if (TakeLineKey(keys_.Pop(), variable)) return;
  }
}

bool Runtime::TakeLineKey(const Cp932String& key, float& variable) {
  if (key.size() == 1 && key[0] == kKeyEnter) {
    const std::optional<float> value = ParseNumber(line_);
    if (!value) {
      // Not a number: nothing reaches the lesson, so a slip of the finger
      // cannot read as 0 and wipe the figure. The student hears it and types
      // the line again.
      PsBEEP();
      line_ = Cp932String();
      ClearEcho();
      return false;
    }
    variable = *value;
    line_open_ = false;
    if (tracer_ != nullptr) {
      Trace("INPUT %s -> %.9g", Quoted(Utf8FromCp932(prompt_)).c_str(), double(variable));
    }
    cursor_column_ = 0;
    cursor_row_ = ClampPosition(echo_row_ + 1);
    return true;
  }
  if (key.size() == 1 && key[0] == kKeyBackspace) {
    if (line_.empty()) return false;
    // Find where the last character starts: two-byte characters go whole.
    std::size_t last = 0;
    for (std::size_t i = 0; i < line_.size();) {
      last = i;
      i += (IsLeadByte(line_[i]) && i + 1 < line_.size()) ? 2 : 1;
    }
    line_.PopBack(line_.size() - last);
    ClearEcho();
    text_.Write(echo_column_, echo_row_, line_, text_color_);
    return false;
  }
  const bool printable = key.size() == 2 || (key.size() == 1 && key[0] >= 0x20 && key[0] != 0x7F);
  if (!printable) return false;
  if (echo_column_ < 0 || echo_column_ + int(line_.size() + key.size()) > kTextColumns) {
    PsBEEP();
    return false;
  }
  text_.Write(echo_column_ + int(line_.size()), echo_row_, key, text_color_);
  line_.Append(key);
  Changed();
  return false;
}

void Runtime::PsBEEP() {
  Trace("BEEP");
  host_.Beep();
}

void Runtime::PsEND() {
  Trace("END");
  line_open_ = false;
  throw EndProgram{};
}

void Runtime::Compose(Bitmap& out) const {
  out = graphics_;
  text_.DrawOver(out);
}

}  // namespace screen
