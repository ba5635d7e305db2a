#include "screen/runtime.h"

#include <cmath>
#include <cstdlib>

#include "picture/font.h"
#include "picture/painter.h"
#include "screen/number_text.h"

namespace screen {

// Unwinds the lesson to Run when the program ends or the host stops it; it
// never leaves the core.
struct StopProgram {
  Ending ending;
};

Runtime::Runtime(HostPort& host)
    : host_(host), frames_(host.frames() == ShowsFrames::kYes ? std::make_unique<FrameDiffer>() : nullptr) {}

Ending Runtime::Run(const std::function<void()>& program) {
  try {
    program();
  } catch (const StopProgram& stop) {
    // Keys typed ahead let the lesson draw its last screen and end without
    // ever waiting: the host gets that screen now, so that it shows the
    // screen the program ended on.
    if (frames_) {
      const picture::Rect changed = frames_->Update(graphics_, text_);
      if (!changed.empty()) host_.ShowFrame(frames_->frame(), changed);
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

void Runtime::TakePicture() {
  queue_.Pop();
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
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
  if (frames_) {
    const picture::Rect changed = frames_->Update(graphics_, text_);
    if (!changed.empty()) host_.ShowFrame(frames_->frame(), changed);
  }
  if (host_.Service(wait, queue_) == HostState::kStop) StopForHost();
  if (wait == Wait::kForKey) TakeDuePictures();
}

void Runtime::PsCLS() {
  graphics_.Fill(picture::Color(0));
  text_.Clear();
  cursor_column_ = 0;
  cursor_row_ = 0;
  if (trace_.on()) trace_.Cls();
  if (frames_) frames_->TouchAll();
}

void Runtime::PsLINE(float x1, float y1, float x2, float y2, picture::Color colour) {
  picture::Painter(graphics_).DrawLine({x1, y1}, {x2, y2}, colour);
  TouchAround(x1, y1, x2, y2, 0);
  if (trace_.on()) trace_.Line(x1, y1, x2, y2, colour);
}

void Runtime::PsCIRCLE(float x, float y, float r, picture::Color colour) {
  picture::Painter(graphics_).DrawCircle({x, y}, r, colour);
  TouchAround(x, y, x, y, double(r));
  if (trace_.on()) trace_.Circle(x, y, r, colour);
}

void Runtime::PsSYMBOL40(float x, float y, int scale_x, int scale_y, picture::Color colour,
                         const picture::Cp932String& text) {
  picture::Painter(graphics_).DrawText({x, y}, scale_x, scale_y, colour, text);
  const double width = double(text.size()) * picture::kHalfWidth * std::abs(double(scale_x));
  const double height = double(picture::kGlyphHeight) * std::abs(double(scale_y));
  TouchAround(x, y, double(x) + width, double(y) + height, 0);
  if (trace_.on()) trace_.Symbol(x, y, scale_x, scale_y, colour, text);
}

void Runtime::PsCOLOR(picture::Color colour) {
  // An invalid colour would make later text invisible; the colour in force
  // stays instead.
  if (colour.valid()) text_color_ = colour;
  if (trace_.on()) trace_.SetColor(colour);
}

void Runtime::PsPRINT4(float number, Separator separator) {
  Print(FormatNumberItem(number));
  last_separator_ = separator;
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

void Runtime::PsINPUTs(const picture::Cp932String& prompt) {
  const int echo_column = ClampPosition(text_.Write(cursor_column_, cursor_row_, prompt, text_color_));
  line_.Open(prompt, echo_column, cursor_row_, text_color_);
  SetTextInput(TextInput::kOn);
}

void Runtime::PsINPUT(float& variable) {
  if (!line_.open()) PsINPUTs(picture::Cp932String());
  for (;;) {
    const Key key = TakeKey(Wait::kForKey);
    if (key.empty()) continue;
    switch (line_.Take(key, text_color_)) {
      case LineKey::kTaken:
        break;
      case LineKey::kRefused:
        PsBEEP();
        break;
      case LineKey::kEntered:
        variable = line_.value();
        SetTextInput(TextInput::kOff);
        if (trace_.on()) trace_.Input(line_.prompt(), variable);
        cursor_column_ = 0;
        cursor_row_ = ClampPosition(line_.row() + 1);
        return;
    }
  }
}

void Runtime::PsBEEP() {
  if (trace_.on()) trace_.Beep();
  host_.Beep();
}

void Runtime::PsEND() {
  if (trace_.on()) trace_.End();
  line_.Close();
  throw StopProgram{Ending::kEnded};
}

void Runtime::Compose(picture::Bitmap& out) const {
  out = graphics_;
  text_.DrawOver(out);
}

}  // namespace screen
