#include "hosts/web/web_host.h"

#include <emscripten.h>

#include "hosts/web/png_encoder.h"
#include "io/keys_file.h"
#include "io/png_chunks.h"
#include "io/refusal_texts.h"
#include "io/script_writer.h"
#include "screen/color.h"
#include "screen/cp932.h"
#include "screen/pacing.h"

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
EM_JS(void, PageRefusedPicture, (const char* why), { GaikakuPage.refusedPicture(UTF8ToString(why)); });
EM_JS(int, PageOpenedSize, (), { return GaikakuPage.openedSize(); });
EM_JS(void, PageCopyOpened, (uint8_t* to), { GaikakuPage.copyOpened(HEAPU8, to); });
EM_ASYNC_JS(void, PageSleep, (int ms), { await new Promise((resolve) => setTimeout(resolve, ms)); });
EM_JS(void, PageFault, (const char* message), { GaikakuPage.fault(UTF8ToString(message)); });
// clang-format on

namespace {

using screen::kScreenHeight;
using screen::kScreenWidth;

// How long a busy lesson runs before the browser gets its turn to draw and
// to deliver events; well within one display frame.
constexpr double kSliceMs = 10.0;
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
    } else if (mode_ == Mode::kLive) {
      input.PushKey(in.key);  // an empty key is dropped by the queue
    }
  }
}

void WebHost::OpenPicture() {
  const int size = PageOpenedSize();
  if (size < 0) return;  // taken by an earlier request
  if (std::size_t(size) > io::kMaxPictureFileBytes) {
    PageRefusedPicture(io::kRefusalTooLarge);
    return;
  }
  std::string png(std::size_t(size), '\0');
  PageCopyOpened(reinterpret_cast<uint8_t*>(png.data()));
  io::KeysFile file = io::KeysOfBytes(png);
  if (file.fault || file.origin != io::KeysOrigin::kPicture) {
    // The page opens pictures only; a key script is no picture.
    PageRefusedPicture(file.origin == io::KeysOrigin::kPicture ? file.fault->JapaneseLine().c_str()
                                                               : io::kRefusalNotAPicture);
    return;
  }
  playback_ = std::move(*file.keys);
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
    // The class pace of the window's --play: the same script plays alike.
    input.PushKey(*next_played_);
    const screen::Key typed = *next_played_;
    next_played_ = playback_->Next();
    if (next_played_) {
      next_key_ms_ = now + double(screen::PauseBefore(typed, text_input_, *next_played_).count());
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

void WebHost::ShowStarted() {
  restart_ = false;
  mode_ = playback_ ? Mode::kPlaying : Mode::kLive;
  PageStarted();
  if (!playback_) return;
  next_played_ = playback_->Next();
  if (!next_played_) {
    playback_.reset();
    mode_ = Mode::kLive;
    return;
  }
  next_key_ms_ = emscripten_get_now() + double(screen::PauseBefore(std::nullopt, text_input_, *next_played_).count());
  PagePlaying(1);
}

void WebHost::WaitAfterEnd(const std::function<void()>& save_picture) {
  mode_ = Mode::kEnded;
  while (!restart_) {
    PageWaitForInput();
    // Saving the last screen still works; keys reach nothing.
    for (int32_t packed = PageNextInput(); packed >= 0 && !restart_; packed = PageNextInput()) {
      const InputKind kind = DecodePageInput(packed).kind;
      if (kind == InputKind::kOpen) OpenPicture();
      if (kind == InputKind::kPicture) save_picture();
    }
  }
}

void WebHost::SetTextInput(screen::TextInput mode) {
  text_input_ = mode;
  PageSetTextInput(mode == screen::TextInput::kOn ? 1 : 0);
}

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
