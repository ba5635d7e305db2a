#include "screen/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "screen/font.h"
#include "screen/number_text.h"
#include "screen/painter.h"

namespace screen {

// Unwinds the lesson to Run when the program ends or the host stops it; it
// never leaves the core.
struct StopProgram {
  Ending ending;
};

Runtime::Runtime(HostPort& host) : host_(host), shows_frames_(host.frames() == ShowsFrames::kYes) {}

Ending Runtime::Run(const std::function<void()>& program) {
  try {
    program();
  } catch (const StopProgram& stop) {
    // Keys typed ahead let the lesson draw its last screen and end without
    // ever waiting: the host gets that screen now, so that it shows the
    // screen the program ended on.
    if (shows_frames_) {
      const Rect changed = UpdateFrame();
      if (!changed.empty()) host_.ShowFrame(frame_, changed);
    }
    SetTextInput(TextInput::kOff);
    // The lesson will take no more keys: a picture asked for after the last
    // one it took shows the screen as it ends.
    TakeDuePictures();
    return stop.ending;
  }
  // The lesson never returns; a program that does has ended itself.
  return Ending::kEnded;
}

Rect Runtime::UpdateFrame() {
  const Rect area = touched_.United(text_.TakeChangedPixels()).Intersected(kScreenRect);
  touched_ = {};
  if (area.empty()) return {};
  scratch_.CopyRect(graphics_, area);
  text_.DrawOver(scratch_, area);
  // Only pixels that really differ count: a prompt printed again over itself,
  // or a ring drawn where it already was, sends nothing to the screen.
  int left = area.right(), right = area.x - 1, top = area.bottom(), bottom = area.y - 1;
  for (int y = area.y; y < area.bottom(); ++y) {
    for (int x = area.x; x < area.right(); ++x) {
      if (scratch_.At(x, y) == frame_.At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < left) return {};
  const Rect changed{left, top, right - left + 1, bottom - top + 1};
  frame_.CopyRect(scratch_, changed);
  return changed;
}

void Runtime::TakePicture() {
  queue_.pop();
  Bitmap picture(kScreenWidth, kScreenHeight);
  Compose(picture);
  host_.TakePicture(picture, typed_);
}

void Runtime::StopForHost() { throw StopProgram{Ending::kStopped}; }

void Runtime::ServiceShowingOrWaiting(Wait wait) {
  // A picture is taken only while the lesson waits for a key, once it has
  // taken every key before the request: then the screen is that of those
  // keys to the last pixel, the very screen gaikaku-replay shows when they
  // run out. Midway through the lesson's work after a key (the pause after
  // a closed path) it would be a screen no replay stops at.
  if (wait == Wait::kForKey) TakeDuePictures();
  if (shows_frames_) {
    const Rect changed = UpdateFrame();
    if (!changed.empty()) host_.ShowFrame(frame_, changed);
  }
  if (host_.Service(wait, queue_) == HostState::kStop) StopForHost();
  if (wait == Wait::kForKey) TakeDuePictures();
}

void Runtime::PsCLS() {
  graphics_.Fill(Color(0));
  text_.Clear();
  cursor_column_ = 0;
  cursor_row_ = 0;
  if (tracer_ != nullptr) tracer_->Line(trace_.Start("CLS").view());
  touched_ = kScreenRect;
}

void Runtime::PsLINE(float x1, float y1, float x2, float y2, Color colour) {
  Painter(graphics_).DrawLine({x1, y1}, {x2, y2}, colour);
  TouchAround(x1, y1, x2, y2, 0);
  if (tracer_ != nullptr) {
    tracer_->Line(trace_.Start("LINE").Number(x1).Number(y1).Number(x2).Number(y2).Int(colour.index()).view());
  }
}

void Runtime::PsCIRCLE(float x, float y, float r, Color colour) {
  Painter(graphics_).DrawCircle({x, y}, r, colour);
  TouchAround(x, y, x, y, double(r));
  if (tracer_ != nullptr) TraceCircle(x, y, r, colour);
}

void Runtime::TraceCircle(float x, float y, float r, Color colour) {
  trace_.Start("CIRCLE").Number(x, ring_x_).Number(y, ring_y_).Number(r, ring_radius_).Int(colour.index());
  tracer_->Line(trace_.view());
}

void Runtime::PsSYMBOL40(float x, float y, int scale_x, int scale_y, Color colour, const Cp932String& text) {
  Painter(graphics_).DrawText({x, y}, scale_x, scale_y, colour, text);
  const double width = double(text.size()) * kHalfWidth * std::abs(double(scale_x));
  const double height = double(kGlyphHeight) * std::abs(double(scale_y));
  TouchAround(x, y, double(x) + width, double(y) + height, 0);
  if (tracer_ != nullptr) {
    trace_.Start("SYMBOL").Number(x).Number(y).Int(scale_x).Int(scale_y).Int(colour.index());
    tracer_->Line(trace_.Quoted(EscapedUtf8(text)).view());
  }
}

void Runtime::TraceLocate(int column, int row) {
  if (locate_line_.empty() || column != located_column_ || row != located_row_) {
    located_column_ = column;
    located_row_ = row;
    locate_line_ = trace_.Start("LOCATE").Int(column).Int(row).view();
  }
  tracer_->Line(locate_line_);
}

void Runtime::PsCOLOR(Color colour) {
  // An invalid colour would make later text invisible; the colour in force
  // stays instead.
  if (colour.valid()) text_color_ = colour;
  if (tracer_ != nullptr) tracer_->Line(trace_.Start("COLOR").Int(colour.index()).view());
}

void Runtime::PsPRINT4(float number, Separator separator) {
  Print(FormatNumberItem(number));
  last_separator_ = separator;
}

void Runtime::TracePrintItem(const Cp932String& text) {
  // A second item: the first one, still the escapes' text, starts the line.
  if (print_items_ == 1) print_trace_ = print_escapes_.escaped();
  const std::string& escaped = print_escapes_.Of(text);
  if (++print_items_ > 1) print_trace_ += escaped;
}

void Runtime::TracePrint() {
  if (print_items_ != 1) {
    tracer_->Line(trace_.Start("PRINT").Quoted(print_items_ == 0 ? std::string_view() : print_trace_).view());
    return;
  }
  if (print_line_.empty() || print_line_version_ != print_escapes_.version()) {
    print_line_version_ = print_escapes_.version();
    print_line_ = trace_.Start("PRINT").Quoted(print_escapes_.escaped()).view();
  }
  tracer_->Line(print_line_);
}

void Runtime::TraceKey(Key key) {
  if (key_line_.empty() || !(key == traced_key_)) {
    traced_key_ = key;
    key_line_ = trace_.Start("KEY").Text(KeyName(key.text())).view();
  }
  tracer_->Line(key_line_);
}

void Runtime::PbCheckTrapMsg() {
  // Every wait of the lesson for a key is a loop of a key read that found
  // nothing and this call. Such a pass may let the host sleep until input
  // comes; any other pass (the pause after a closed path, say) must not.
  const Wait wait = awaiting_key_ ? Wait::kForKey : Wait::kNone;
  awaiting_key_ = false;
  Service(wait);
}

void Runtime::SetTextInput(TextInput mode) {
  if (mode == text_input_) return;
  text_input_ = mode;
  host_.SetTextInput(mode);
}

void Runtime::PsINPUTs(const Cp932String& prompt) {
  prompt_ = prompt;
  echo_row_ = cursor_row_;
  echo_column_ = ClampPosition(text_.Write(cursor_column_, cursor_row_, prompt, text_color_));
  line_.clear();
  line_cut_ = false;
  line_open_ = true;
  SetTextInput(TextInput::kOn);
  ClearEcho();
}

void Runtime::ClearEcho() {
  if (echo_column_ < kTextColumns) {
    const int from = echo_column_ < 0 ? 0 : echo_column_;
    text_.Write(from, echo_row_, Cp932String(std::string(std::size_t(kTextColumns - from), ' ')), text_color_);
  }
}

Cp932String Runtime::EchoOf(Key key) {
  // The full-width forms of a number show as their one-byte forms, so that
  // a number typed with the input method on fits the row as typed.
  if (key.size() == 2) {
    if (const std::optional<uint8_t> narrow = NarrowNumberForm(key.code())) return KeyText(*narrow);
  }
  return key.text();
}

int Runtime::EchoWidth() const {
  int width = 0;
  for (const Key key : line_) width += int(EchoOf(key).size());
  return width;
}

void Runtime::PsINPUT(float& variable) {
  if (!line_open_) PsINPUTs(Cp932String());
  for (;;) {
    const Key key = TakeKey(Wait::kForKey);
    if (!key.empty() && TakeLineKey(key, variable)) return;
  }
}

void Runtime::RefuseLine() {
  PsBEEP();
  line_.clear();
  line_cut_ = false;
  ClearEcho();
}

bool Runtime::TakeLineKey(Key key, float& variable) {
  if (key == Key::Byte(kKeyEnter)) {
    Cp932String typed;
    for (const Key k : line_) typed.Append(k.text());
    const std::optional<float> value = ParseNumber(typed);
    // A line that is not a number, or from which a key was left out because
    // it did not fit, reaches nothing: a slip of the finger cannot read as 0
    // or as a shorter number and wipe the figure. The student hears it and
    // types the line again.
    if (!value || line_cut_) {
      RefuseLine();
      return false;
    }
    variable = *value;
    line_open_ = false;
    SetTextInput(TextInput::kOff);
    if (tracer_ != nullptr) {
      tracer_->Line(trace_.Start("INPUT").Quoted(EscapedUtf8(prompt_)).Text("->").Number(variable).view());
    }
    cursor_column_ = 0;
    cursor_row_ = ClampPosition(echo_row_ + 1);
    return true;
  }
  if (key == Key::Byte(kKeyBackspace)) {
    if (line_.empty()) return false;
    // What the row shows is being edited now: it is the line again.
    line_.pop_back();
    line_cut_ = false;
    ClearEcho();
    int column = echo_column_;
    for (const Key k : line_) column = text_.Write(column, echo_row_, EchoOf(k), text_color_);
    return false;
  }
  const bool printable = key.size() == 2 || (key.size() == 1 && key[0] >= 0x20 && key[0] != 0x7F);
  if (!printable) return false;
  const Cp932String echo = EchoOf(key);
  const int column = echo_column_ + EchoWidth();
  if (echo_column_ < 0 || column + int(echo.size()) > kTextColumns) {
    // The row is full: the key is left out, and the line no longer holds
    // what was typed.
    PsBEEP();
    line_cut_ = true;
    return false;
  }
  text_.Write(column, echo_row_, echo, text_color_);
  line_.push_back(key);
  return false;
}

void Runtime::PsBEEP() {
  if (tracer_ != nullptr) tracer_->Line(trace_.Start("BEEP").view());
  host_.Beep();
}

void Runtime::PsEND() {
  if (tracer_ != nullptr) tracer_->Line(trace_.Start("END").view());
  line_open_ = false;
  throw StopProgram{Ending::kEnded};
}

void Runtime::Compose(Bitmap& out) const {
  out = graphics_;
  text_.DrawOver(out);
}

void Runtime::TouchAround(double x1, double y1, double x2, double y2, double margin) {
  // Without frames to show nothing reads what was touched.
  if (shows_frames_) touched_ = touched_.United(PixelBounds(x1, y1, x2, y2, margin));
}

// The pixels a drawing around these coordinates may touch: the box they span
// grown by margin and a pixel of rounding, within the screen. Coordinates of
// any size (or none at all) are safe.
Rect Runtime::PixelBounds(double x1, double y1, double x2, double y2, double margin) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(margin)) {
    return {};
  }
  const double grow = std::fabs(margin) + 2;
  const double left = std::max(std::min(x1, x2) - grow, -1.0);
  const double right = std::min(std::max(x1, x2) + grow, double(kScreenWidth));
  const double top = std::max(std::min(y1, y2) - grow, -1.0);
  const double bottom = std::min(std::max(y1, y2) + grow, double(kScreenHeight));
  if (right < 0 || bottom < 0 || left >= kScreenWidth || top >= kScreenHeight) return {};
  const Rect r{int(left), int(top), int(right) - int(left) + 1, int(bottom) - int(top) + 1};
  return r.Intersected(kScreenRect);
}

}  // namespace screen
