#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "io/keys_file.h"
#include "io/png_chunks.h"
#include "io/refusal_texts.h"
#include "io/script_writer.h"
#include "picture/color.h"
#include "picture/text_layer.h"
#include "screen/keys.h"

namespace web {

// The page's side of the host answers as the object GaikakuPage (its answers
// are made in page_calls.js); these are the only calls between the two, each
// one call of GaikakuPage, and the packer fails the build when the page does
// not answer exactly the calls that the loader holds of them. Their bodies
// are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, PageNextInput, (), { return GaikakuPage.nextInput(); });
EM_ASYNC_JS(void, PageWaitForInput, (), { await GaikakuPage.waitForInput(); });
EM_ASYNC_JS(void, PageYield, (), { await GaikakuPage.yieldSlice(); });
EM_JS(void, PagePresent, (const uint8_t* rgba, int x, int y, int w, int h),
      { GaikakuPage.present(HEAPU8, rgba, x, y, w, h); });
EM_JS(void, PageSetTextInput, (int on), { GaikakuPage.setTextInput(on != 0); });
EM_JS(void, PageBeep, (), { GaikakuPage.beep(); });
EM_ASYNC_JS(int, PageEncodePicture, (const uint8_t* rgba),
            { return await GaikakuPage.encodePicture(HEAPU8, rgba); });
EM_JS(void, PageCopyEncoded, (uint8_t* to), { GaikakuPage.copyEncoded(HEAPU8, to); });
EM_JS(void, PageSavePicture, (const uint8_t* png, int size),
      { GaikakuPage.savePicture(HEAPU8.slice(png, png + size)); });
EM_JS(void, PageEnded, (), { GaikakuPage.ended(); });
EM_JS(void, PageStarted, (), { GaikakuPage.started(); });
EM_JS(void, PagePlaying, (int on), { GaikakuPage.playing(on != 0); });
EM_JS(void, PagePlaybackState, (const char* state, int times, int keys),
      { GaikakuPage.playback(UTF8ToString(state), times, keys); });
EM_JS(void, PageRefusedPicture, (const char* why), { GaikakuPage.refusedPicture(UTF8ToString(why)); });
EM_JS(int, PageOpenedSize, (), { return GaikakuPage.openedSize(); });
EM_JS(void, PageCopyOpened, (uint8_t* to), { GaikakuPage.copyOpened(HEAPU8, to); });
EM_ASYNC_JS(void, PageSleep, (int ms), { await GaikakuPage.sleep(ms); });
EM_JS(void, PageFault, (const char* message), { GaikakuPage.fault(UTF8ToString(message)); });
EM_JS(void, PageShowText, (const char* utf8), { GaikakuPage.showText(UTF8ToString(utf8)); });
EM_JS(void, PageKeepKeys, (const char* script), { GaikakuPage.keepKeys(UTF8ToString(script)); });
EM_JS(int, PageKeptKeysSize, (), { return GaikakuPage.keptKeysSize(); });
EM_JS(void, PageCopyKeptKeys, (uint8_t* to), { GaikakuPage.copyKeptKeys(HEAPU8, to); });
// clang-format on

namespace {

using picture::kScreenHeight;
using picture::kScreenWidth;

using Moment = screen::Playback::Moment;

// The page's clock as a playback counts it.
Moment Now() {
  return std::chrono::duration_cast<Moment>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

// The word the page knows a playback's state by.
const char* StateWord(screen::PlaybackState state) {
  switch (state) {
    case screen::PlaybackState::kPlaying:
      return "playing";
    case screen::PlaybackState::kStepping:
      return "stepping";
    case screen::PlaybackState::kPaused:
      return "paused";
    case screen::PlaybackState::kJumping:
      return "jumping";
    case screen::PlaybackState::kDone:
      break;
  }
  return "off";
}

// How long a busy lesson runs before the browser gets its turn to draw and
// to deliver events; well within one display frame.
constexpr double kSliceMs = 10.0;
// A busy lesson reads the clock about this many times a slice, and lets at
// most kMostServicesUnclocked services pass between two reads: few enough
// that services which suddenly take long (a whole screen drawn at each)
// overrun a slice by a frame at most.
constexpr double kClockReadsASlice = 16.0;
constexpr int kMostServicesUnclocked = 32;
// A pixel as the canvas takes it, red in the lowest byte and alpha in the
// highest (WebAssembly is little-endian), always opaque.
uint32_t CanvasPixel(picture::Rgb c) { return 0xFF000000u | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r; }

// An opaque black picture as the canvas takes it. Filled a word a pixel in
// one pass: a zeroed buffer would be cleared byte by byte first, which the
// browser runs as its slowest code while the page starts.
std::vector<uint32_t> BlackPicture() {
  return std::vector<uint32_t>(std::size_t(kScreenWidth) * kScreenHeight, CanvasPixel({0, 0, 0}));
}

// Writes the changed part of the frame into a canvas picture of the screen.
void ToCanvasPixels(const picture::Bitmap& frame, picture::Rect changed, std::vector<uint32_t>& pixels) {
  for (int y = changed.y; y < changed.bottom(); ++y) {
    uint32_t* row = &pixels[std::size_t(y) * kScreenWidth];
    for (int x = changed.x; x < changed.right(); ++x) row[x] = CanvasPixel(picture::kPalette[frame.At(x, y) & 15]);
  }
}

}  // namespace

PageInput DecodePageInput(int32_t packed) {
  const auto kind = InputKind(packed >> kInputKindShift);
  const uint32_t value = uint32_t(packed) & ((1u << kInputKindShift) - 1);
  switch (kind) {
    case InputKind::kKey:
      return {kind, value < 0x100 ? screen::Key::Byte(uint8_t(value)) : screen::Key()};
    case InputKind::kText: {
      // Typed as in the window: a control character or one that code page
      // 932 has no code for gives no key.
      const std::optional<screen::Key> key = screen::TypedKey(char32_t(value));
      return {kind, key.value_or(screen::Key())};
    }
    case InputKind::kPicture:
    case InputKind::kOpen:
    case InputKind::kRestart:
      return {kind, {}};
    case InputKind::kPlayback:
      return {kind, {}, value <= uint32_t(PlaybackControl::kStop) ? PlaybackControl(value) : PlaybackControl::kNone};
  }
  return {InputKind::kKey, {}};
}

WebHost::WebHost() : pixels_(BlackPicture()) {
  dirty_ = picture::kScreenRect;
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
    } else if (in.kind == InputKind::kPlayback) {
      Control(in.control);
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
  opened_ = std::make_unique<io::KeyScript>(std::move(*file.keys));
  opened_pace_ = Pace::kClass;
  // Kept over a reload until every key is typed.
  std::string why;
  run_script_ = io::KeysOfPng(png, &why).value_or("");
  restart_ = true;
}

void WebHost::Play(screen::InputSink& input) {
  // Keys go only to a lesson that waits, so that its line input is the one
  // the next key finds, which is where a step looks for its end.
  while (playback_ && !restart_ && !input.pending()) {
    const Moment now = PlaybackNow();
    if (const std::optional<screen::Key> key = playback_->Take(now, text_input_)) {
      input.PushKey(*key);
      if (playback_->done()) EndPlayback();
      return;
    }
    Present();
    TellPlayback();
    if (const std::optional<Moment> due = playback_->due()) {
      PageSleep(int(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count()));
    } else {
      // Paused: the screen stands still for as long as the teacher speaks.
      TellPage();
      PageWaitForInput();
    }
    TakeQueued(input);
  }
}

WebHost::Moment WebHost::PlaybackNow() const {
  // Keys kept over a reload are typed at once and none of them waits for a
  // time, so the page's clock (a call out to the page) is not read for each:
  // the moment their playback started stands for every one of them.
  return pace_ == Pace::kAtOnce ? played_from_ : Now();
}

void WebHost::Control(PlaybackControl control) {
  // Keys kept over a reload come back at once, with no controls.
  if (!playback_ || pace_ == Pace::kAtOnce) return;
  const Moment now = Now();
  switch (control) {
    case PlaybackControl::kPause:
      playback_->TogglePause(now);
      break;
    case PlaybackControl::kStep:
      playback_->Step(now);
      break;
    case PlaybackControl::kFaster:
      playback_->Faster();
      break;
    case PlaybackControl::kToEnd:
      playback_->JumpToEnd(now);
      break;
    case PlaybackControl::kStop:
      // The keys typed so far are the lesson's; the student's come next.
      EndPlayback();
      return;
    case PlaybackControl::kNone:
      return;
  }
  TellPlayback();
}

void WebHost::EndPlayback() {
  const bool shown = pace_ == Pace::kClass;
  playback_.reset();
  mode_ = Mode::kLive;
  if (shown) {
    PagePlaying(0);
    TellPlayback();
  }
}

void WebHost::TellPlayback() {
  if (playback_ && pace_ == Pace::kAtOnce) return;
  const screen::PlaybackState state = playback_ ? playback_->state() : screen::PlaybackState::kDone;
  const int times = playback_ && !playback_->speed().at_once() ? playback_->speed().times() : 0;
  PagePlaybackState(StateWord(state), times, playback_ ? int(playback_->keys_given()) : 0);
}

screen::HostState WebHost::Service(screen::Wait wait, screen::InputSink& input) {
  TakeQueued(input);
  if (playback_ && wait == screen::Wait::kForKey) Play(input);
  if (restart_) return screen::HostState::kStop;
  if (wait == screen::Wait::kForKey && !input.pending()) {
    Present();
    TellPage();
    PageWaitForInput();
    TakeQueued(input);
    slice_start_ms_ = clocked_ms_ = emscripten_get_now();
  } else if (SliceUsedUp()) {
    Present();
    PageYield();
    TakeQueued(input);
    slice_start_ms_ = clocked_ms_ = emscripten_get_now();
  }
  // Only an opened picture stops a run; closing the tab ends the program
  // with the page.
  return restart_ ? screen::HostState::kStop : screen::HostState::kRunning;
}

bool WebHost::SliceUsedUp() {
  // Reading the page's clock costs more than the lesson's work for a key, so
  // a busy lesson reads it once every few services: twice as many as the
  // last time when those were done well within a slice, half as many when
  // not, so that a slice overruns by a small part of itself at most.
  if (--services_unclocked_ > 0) return false;
  const double now = emscripten_get_now();
  const bool quick = now - clocked_ms_ < kSliceMs / kClockReadsASlice;
  clock_stride_ = quick ? std::min(clock_stride_ * 2, kMostServicesUnclocked) : std::max(clock_stride_ / 2, 1);
  services_unclocked_ = clock_stride_;
  clocked_ms_ = now;
  return now - slice_start_ms_ >= kSliceMs;
}

void WebHost::ShowStarted(const screen::Runtime& runtime) {
  // The new run's screen starts black and sends only what it draws: the
  // canvas must not keep what the run before left on it. The first run's
  // picture is black from the start, and filling it again would only delay
  // the first frame.
  if (runtime_ != nullptr) std::fill(pixels_.begin(), pixels_.end(), CanvasPixel({0, 0, 0}));
  dirty_ = picture::kScreenRect;
  runtime_ = &runtime;
  restart_ = false;
  // A picture opened while another played replaces it: the run it played
  // into is gone.
  playback_.reset();
  told_keys_ = UINT64_MAX;
  PageStarted();
  // Until its keys are all typed the run is kept as the script that types
  // it, so that a reload meanwhile comes back to it.
  PageKeepKeys(opened_ ? run_script_.c_str() : "");
  mode_ = Mode::kLive;
  if (!opened_) return;
  pace_ = opened_pace_;
  // Keys kept over a reload come back at once: the student sees the figure
  // back as it was.
  played_from_ = Now();
  playback_.emplace(std::move(opened_), played_from_,
                    pace_ == Pace::kAtOnce ? screen::PlaybackSpeed::AtOnce() : screen::PlaybackSpeed::ClassPace());
  opened_.reset();
  if (playback_->done()) {
    playback_.reset();
    return;
  }
  mode_ = Mode::kPlaying;
  // ... and without a word.
  if (pace_ == Pace::kAtOnce) return;
  PagePlaying(1);
  TellPlayback();
}

void WebHost::ResumeKeptRun() {
  const int size = PageKeptKeysSize();
  if (size <= 0) return;
  std::string script(std::size_t(size), '\0');
  PageCopyKeptKeys(reinterpret_cast<uint8_t*>(script.data()));
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  if (!keys) return;  // a page of another version kept them: a new lesson
  opened_ = std::make_unique<io::KeyScript>(std::move(*keys));
  opened_pace_ = Pace::kAtOnce;
  run_script_ = std::move(script);
}

void WebHost::TellPage() {
  if (runtime_ == nullptr) return;
  std::string text;
  for (int row = 0; row < picture::kTextRows; ++row) {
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
        opened_.reset();
        restart_ = true;
      }
    }
  }
}

void WebHost::SetTextInput(screen::TextInput mode) {
  text_input_ = mode;
  PageSetTextInput(mode == screen::TextInput::kOn ? 1 : 0);
}

void WebHost::ShowFrame(const picture::Bitmap& frame, picture::Rect changed) {
  ToCanvasPixels(frame, changed, pixels_);
  dirty_ = dirty_.United(changed);
}

void WebHost::Present() {
  if (dirty_.empty()) return;
  PagePresent(reinterpret_cast<const uint8_t*>(pixels_.data()), dirty_.x, dirty_.y, dirty_.w, dirty_.h);
  dirty_ = {};
}

void WebHost::Beep() { PageBeep(); }

void WebHost::TakePicture(const picture::Bitmap& picture, const screen::KeyLog& typed) {
  // The browser's own PNG encoder makes the file, from a canvas of the
  // picture at its own size.
  std::vector<uint32_t> pixels = BlackPicture();
  ToCanvasPixels(picture, picture::kScreenRect, pixels);
  const int size = PageEncodePicture(reinterpret_cast<const uint8_t*>(pixels.data()));
  if (size < 0) return;  // the page has said that it cannot
  std::string png(std::size_t(size), '\0');
  PageCopyEncoded(reinterpret_cast<uint8_t*>(png.data()));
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
  // The picture's keys ended the program themselves.
  if (playback_) EndPlayback();
  Present();
  PageEnded();
}

void WebHost::ShowFault(const char* message) {
  Present();
  PageFault(message);
}

}  // namespace web
