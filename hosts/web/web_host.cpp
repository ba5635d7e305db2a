#include "hosts/web/web_host.h"

#include <emscripten.h>

#include "hosts/web/png_encoder.h"
#include "io/png_chunks.h"
#include "io/script_writer.h"
#include "screen/color.h"
#include "screen/cp932.h"
#include "screen/text_layer.h"

namespace web {

// The page's side of the host lives in page.js as the object GaikakuPage;
// these are the only calls between the two. Their bodies are JavaScript,
// which the C++ formatter would break.
// clang-format off
EM_JS(int, PageNextInput, (), { return GaikakuPage.nextInput(); });
EM_ASYNC_JS(void, PageWaitForInput, (), { await GaikakuPage.waitForInput(); });
EM_ASYNC_JS(void, PageYield, (), { await GaikakuPage.yieldSlice(); });
EM_JS(void, PagePresent, (const uint8_t* rgba, int x, int y, int w, int h),
      { GaikakuPage.present(HEAPU8, rgba, x, y, w, h); });
EM_JS(void, PageSetTextInput, (int on), { GaikakuPage.setTextInput(on != 0); });
EM_JS(void, PageBeep, (), { GaikakuPage.beep(); });
EM_JS(void, PageSavePicture, (const uint8_t* png, int size),
      { GaikakuPage.savePicture(HEAPU8.slice(png, png + size)); });
EM_JS(void, PageEnded, (), { GaikakuPage.ended(); });
EM_JS(void, PageStarted, (), { GaikakuPage.started(); });
EM_JS(void, PagePlaying, (int on), { GaikakuPage.playing(on != 0); });
EM_JS(void, PageRefusedPicture, (int kind), { GaikakuPage.refusedPicture(kind); });
EM_JS(int, PageOpenedSize, (), { return GaikakuPage.openedSize(); });
EM_JS(void, PageCopyOpened, (uint8_t* to), { GaikakuPage.copyOpened(HEAPU8, to); });
EM_ASYNC_JS(void, PageSleep, (int ms), { await new Promise((resolve) => setTimeout(resolve, ms)); });
EM_JS(void, PageFault, (const char* message), { GaikakuPage.fault(UTF8ToString(message)); });
EM_JS(void, PageShowText, (const char* utf8), { GaikakuPage.showText(UTF8ToString(utf8)); });
EM_JS(void, PageKeepKeys, (const char* script), { GaikakuPage.keepKeys(UTF8ToString(script)); });
EM_JS(int, PageKeptKeysSize, (), { return GaikakuPage.keptKeysSize(); });
EM_JS(void, PageCopyKeptKeys, (uint8_t* to), { GaikakuPage.copyKeptKeys(HEAPU8, to); });
// clang-format on

namespace {

using screen::kScreenHeight;
using screen::kScreenWidth;

// How long a busy lesson runs before the browser gets its turn to draw and
// to deliver events; well within one display frame.
constexpr double kSliceMs = 10.0;
// The pace at which an opened picture's keys are typed: quick, and still a
// figure that can be seen growing.
constexpr double kPlaybackKeyMs = 25.0;
// The keys of a run kept over a reload are typed at once: the student had
// seen that figure grow already.
constexpr double kResumeKeyMs = 0.0;
constexpr int kBytesPerPixel = 4;

}  // namespace

PageInput DecodePageInput(int32_t packed) {
  const auto kind = InputKind(packed >> kInputKindShift);
  const uint32_t value = uint32_t(packed) & ((1u << kInputKindShift) - 1);
  switch (kind) {
    case InputKind::kKey:
      return {kind, value < 0x100 ? screen::Key::Byte(uint8_t(value)) : screen::Key()};
    case InputKind::kText: {
      // Control characters are no typing, and a character that code page 932
      // has no code for cannot reach the lesson, as in the window.
      const auto cp = char32_t(value);
      if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return {kind, {}};
      const std::optional<uint16_t> code = screen::UnicodeToCp932(cp);
      return {kind, code ? screen::Key::FromCode(*code) : screen::Key()};
    }
    case InputKind::kPicture:
    case InputKind::kOpen:
    case InputKind::kRestart:
      return {kind, {}};
  }
  return {InputKind::kKey, {}};
}

WebHost::WebHost() : rgba_(std::size_t(kScreenWidth) * kScreenHeight * kBytesPerPixel, 0) {
  for (std::size_t i = 3; i < rgba_.size(); i += kBytesPerPixel) rgba_[i] = 0xFF;
  dirty_ = screen::kScreenRect;
  slice_start_ms_ = emscripten_get_now();
}

void WebHost::TakeQueued(screen::InputSink& input) {
  // One input at a time, when the lesson has taken the one before: the
  // lesson services the host only when it has no key, so a thousand keys
  // handed over at once would be worked through without the page ever
  // getting its turn.
  while (!input.pending()) {
    const int32_t packed = PageNextInput();
    if (packed < 0) return;
    const PageInput in = DecodePageInput(packed);
    if (in.kind == InputKind::kOpen) {
      OpenPicture();
      if (restart_) return;
    } else if (in.kind == InputKind::kPicture) {
      input.RequestPicture();
    } else if (in.kind == InputKind::kRestart) {
      // Only an ended program offers a new run; one asked for before the
      // end took effect is let go.
    } else if (mode_ == Mode::kLive) {
      input.PushKey(in.key);  // an empty key is dropped by the queue
    }
  }
}

void WebHost::OpenPicture() {
  const int size = PageOpenedSize();
  if (size < 0) return;  // taken by an earlier request
  // The page tells the student in words of its own language; the kind is
  // all it needs.
  if (std::size_t(size) > io::kMaxPictureFileBytes) {
    PageRefusedPicture(int(io::PictureRefusal::kTooLarge));
    return;
  }
  std::string png(std::size_t(size), '\0');
  PageCopyOpened(reinterpret_cast<uint8_t*>(png.data()));
  std::string why;
  auto refusal = io::PictureRefusal::kDamaged;
  const std::optional<std::string> script = io::KeysOfPng(png, &why, &refusal);
  if (!script) {
    PageRefusedPicture(int(refusal));
    return;
  }
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(*script, &error);
  if (!keys) {
    PageRefusedPicture(int(io::PictureRefusal::kDamaged));
    return;
  }
  playback_ = std::move(keys);
  key_pace_ms_ = kPlaybackKeyMs;
  run_script_ = *script;
  restart_ = true;
}

void WebHost::Play(screen::Wait wait, screen::InputSink& input) {
  while (playback_ && !restart_ && !input.pending()) {
    const double now = emscripten_get_now();
    if (now < next_key_ms_) {
      if (wait == screen::Wait::kNone) return;  // a later call types it
      Present();
      PageSleep(int(next_key_ms_ - now) + 1);
      TakeQueued(input);
      continue;
    }
    if (const std::optional<screen::Key> key = playback_->Next()) {
      input.PushKey(*key);
      next_key_ms_ = now + key_pace_ms_;
    } else {
      // Every key typed: the lesson is the student's from here on.
      playback_.reset();
      mode_ = Mode::kLive;
      PagePlaying(0);
    }
  }
}

screen::HostState WebHost::Service(screen::Wait wait, screen::InputSink& input) {
  TakeQueued(input);
  if (playback_) Play(wait, input);
  if (restart_) return screen::HostState::kStop;
  if (wait == screen::Wait::kForKey && !input.pending()) {
    Present();
    TellPage();
    PageWaitForInput();
    TakeQueued(input);
    slice_start_ms_ = emscripten_get_now();
  } else if (emscripten_get_now() - slice_start_ms_ >= kSliceMs) {
    Present();
    PageYield();
    TakeQueued(input);
    slice_start_ms_ = emscripten_get_now();
  }
  // Only an opened picture stops a run; closing the tab ends the program
  // with the page.
  return restart_ ? screen::HostState::kStop : screen::HostState::kRunning;
}

void WebHost::ShowStarted(const screen::Runtime& runtime) {
  runtime_ = &runtime;
  restart_ = false;
  mode_ = playback_ ? Mode::kPlaying : Mode::kLive;
  next_key_ms_ = 0;
  // The new run's screen starts black and sends only what it draws: the
  // canvas must not keep what the run before left on it.
  for (std::size_t i = 0; i < rgba_.size(); i += kBytesPerPixel) {
    rgba_[i] = 0;
    rgba_[i + 1] = 0;
    rgba_[i + 2] = 0;
  }
  dirty_ = screen::kScreenRect;
  told_keys_ = UINT64_MAX;
  PageStarted();
  // Until its keys are all typed the run is kept as the script that types
  // it, so that a reload meanwhile comes back to it.
  PageKeepKeys(playback_ ? run_script_.c_str() : "");
  // Keys kept over a reload are typed without a word: the student sees the
  // figure back as it was.
  if (playback_ && key_pace_ms_ > kResumeKeyMs) PagePlaying(1);
}

void WebHost::ResumeKeptRun() {
  const int size = PageKeptKeysSize();
  if (size <= 0) return;
  std::string script(std::size_t(size), '\0');
  PageCopyKeptKeys(reinterpret_cast<uint8_t*>(script.data()));
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  if (!keys) return;  // a page of another version kept them: a new lesson
  playback_ = std::move(keys);
  key_pace_ms_ = kResumeKeyMs;
  run_script_ = std::move(script);
}

void WebHost::TellPage() {
  if (runtime_ == nullptr) return;
  std::string text;
  for (int row = 0; row < screen::kTextRows; ++row) {
    if (row > 0) text += '\n';
    text += runtime_->text().RowUtf8(row);
  }
  if (text != told_text_) {
    told_text_ = std::move(text);
    PageShowText(told_text_.c_str());
  }
  // While a picture's keys are typed the run is not the student's yet; its
  // keys are kept once they are all typed.
  const screen::KeyLog& typed = runtime_->typed();
  if (mode_ == Mode::kPlaying || typed.key_count() == told_keys_) return;
  std::string why;
  if (const std::optional<std::string> script = io::ScriptOfKeys(typed, &why)) {
    PageKeepKeys(script->c_str());
    told_keys_ = typed.key_count();
  }
}

void WebHost::WaitAfterEnd(const std::function<void()>& save_picture) {
  mode_ = Mode::kEnded;
  while (!restart_) {
    TellPage();
    PageWaitForInput();
    // Saving the last screen still works; keys reach nothing.
    for (int32_t packed = PageNextInput(); packed >= 0 && !restart_; packed = PageNextInput()) {
      const InputKind kind = DecodePageInput(packed).kind;
      if (kind == InputKind::kOpen) OpenPicture();
      if (kind == InputKind::kPicture) save_picture();
      if (kind == InputKind::kRestart) {
        // A new run in this same program: nothing is fetched, so a page
        // from a server starts again without the network.
        playback_.reset();
        restart_ = true;
      }
    }
  }
}

void WebHost::SetTextInput(screen::TextInput mode) { PageSetTextInput(mode == screen::TextInput::kOn ? 1 : 0); }

void WebHost::ShowFrame(const screen::Bitmap& frame, screen::Rect changed) {
  for (int y = changed.y; y < changed.bottom(); ++y) {
    for (int x = changed.x; x < changed.right(); ++x) {
      const screen::Rgb c = screen::kPalette[frame.At(x, y) & 15];
      uint8_t* out = &rgba_[(std::size_t(y) * kScreenWidth + std::size_t(x)) * kBytesPerPixel];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  }
  dirty_ = dirty_.United(changed);
}

void WebHost::Present() {
  if (dirty_.empty()) return;
  PagePresent(rgba_.data(), dirty_.x, dirty_.y, dirty_.w, dirty_.h);
  dirty_ = {};
}

void WebHost::Beep() { PageBeep(); }

void WebHost::TakePicture(const screen::Bitmap& picture, const screen::KeyLog& typed) {
  std::string png = EncodePng(picture);
  // The picture carries the keys that drew it, so that the page (or the
  // window program) can draw it again. Without them (a log too long to be
  // complete) it is still the picture.
  std::string why;
  if (const std::optional<std::string> script = io::ScriptOfKeys(typed, &why)) {
    if (std::optional<std::string> with_keys = io::WithKeysChunk(png, *script, &why)) png = std::move(*with_keys);
  }
  PageSavePicture(reinterpret_cast<const uint8_t*>(png.data()), int(png.size()));
}

void WebHost::ShowEnded() {
  if (playback_) {
    // The picture's keys ended the program themselves.
    playback_.reset();
    PagePlaying(0);
  }
  Present();
  PageEnded();
}

void WebHost::ShowFault(const char* message) {
  Present();
  PageFault(message);
}

}  // namespace web
