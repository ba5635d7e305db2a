#include "hosts/window/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "screen/color.h"
#include "screen/keys.h"

namespace window {

using screen::Key;
using screen::kScreenHeight;
using screen::kScreenWidth;

namespace {

// A frame the system cannot measure is guessed generously, so that the window
// never ends up larger than the display.
constexpr int kGuessedFrameWidth = 16;
constexpr int kGuessedFrameHeight = 64;
// A window is never made so small that nothing can be seen.
constexpr int kMinimumWindowWidth = kScreenWidth / 4;
constexpr int kMinimumWindowHeight = kScreenHeight / 4;

constexpr int kDefaultRefreshRate = 60;
// The longest a waiting lesson sleeps before its loop gets to run again.
constexpr int kIdleWaitMs = 200;

constexpr int kAudioRate = 48000;
constexpr double kBeepHz = 2000.0;
constexpr double kBeepSeconds = 0.15;
// Raised-cosine edges keep the tone from clicking on and off.
constexpr double kBeepEdgeSeconds = 0.005;
constexpr double kBeepAmplitude = 0.2 * 32767.0;

// Video drivers that draw into memory only: a window there is seen by no one.
bool ShowsNothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// Starts SDL's video on a driver that has a display. Left to itself SDL ends
// up on its offscreen driver when there is no display, and it tries Wayland
// where no compositor can be running, which makes libwayland print a
// complaint of its own; so unless a driver has been named, the drivers are
// tried here one by one. Returns false, SDL's error set, when none works.
bool InitVideo() {
  const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (named != nullptr && *named != '\0') return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const bool wayland_possible = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (ShowsNothing(driver) || (driver == "wayland" && !wayland_possible)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
  }
  SDL_SetError("No available video device");
  return false;
}

std::vector<int16_t> MakeBeep() {
  const int count = int(kAudioRate * kBeepSeconds);
  const double edge = kAudioRate * kBeepEdgeSeconds;
  std::vector<int16_t> samples(std::size_t(count), 0);
  for (int i = 0; i < count; ++i) {
    const double from_edge = std::min(i, count - 1 - i);
    const double envelope = from_edge >= edge ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * from_edge / edge);
    const double phase = 2.0 * std::numbers::pi * kBeepHz * i / kAudioRate;
    samples[std::size_t(i)] = int16_t(std::lround(kBeepAmplitude * envelope * std::sin(phase)));
  }
  return samples;
}

}  // namespace

int FittingScale(int usable_width, int usable_height, int frame_width, int frame_height) {
  const int across = (usable_width - frame_width) / kScreenWidth;
  const int down = (usable_height - frame_height) / kScreenHeight;
  return std::max(1, std::min(across, down));
}

Key KeyFromKeyDown(int32_t sym, uint16_t mod, screen::TextInput text_input) {
  switch (sym) {
    case SDLK_UP: return Key::Byte(screen::kKeyUp);
    case SDLK_DOWN: return Key::Byte(screen::kKeyDown);
    case SDLK_LEFT: return Key::Byte(screen::kKeyLeft);
    case SDLK_RIGHT: return Key::Byte(screen::kKeyRight);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Byte(screen::kKeyEnter);
    case SDLK_BACKSPACE: return Key::Byte(screen::kKeyBackspace);
    case SDLK_ESCAPE: return Key::Byte(screen::kKeyEscape);
    case SDLK_TAB: return Key::Byte(screen::kKeyTab);
    default: break;
  }
  // While text input is on the same key also arrives as text; taking it here
  // too would type it twice.
  if (text_input == screen::TextInput::kOn) return {};
  // A shortcut held with Ctrl, Alt or the system key is not typing.
  if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return {};
  switch (sym) {
    case SDLK_KP_0: return Key::Byte('0');
    case SDLK_KP_1: return Key::Byte('1');
    case SDLK_KP_2: return Key::Byte('2');
    case SDLK_KP_3: return Key::Byte('3');
    case SDLK_KP_4: return Key::Byte('4');
    case SDLK_KP_5: return Key::Byte('5');
    case SDLK_KP_6: return Key::Byte('6');
    case SDLK_KP_7: return Key::Byte('7');
    case SDLK_KP_8: return Key::Byte('8');
    case SDLK_KP_9: return Key::Byte('9');
    case SDLK_KP_PERIOD: return Key::Byte('.');
    case SDLK_KP_PLUS: return Key::Byte('+');
    case SDLK_KP_MINUS: return Key::Byte('-');
    case SDLK_KP_MULTIPLY: return Key::Byte('*');
    case SDLK_KP_DIVIDE: return Key::Byte('/');
    default: break;
  }
  if (sym < 0x20 || sym > 0x7E) return {};
  char c = char(sym);
  // Key codes name the unshifted key; only the letters' case is known
  // without the keyboard layout.
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  if (c >= 'a' && c <= 'z' && shift != caps) c = char(c - 'a' + 'A');
  return Key::Byte(uint8_t(c));
}

WindowKey WindowKeyFromKeyDown(int32_t sym, uint16_t mod) {
  switch (sym) {
    case SDLK_F11: return WindowKey::kFullScreen;
    case SDLK_F12: return WindowKey::kPicture;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return (mod & KMOD_ALT) != 0 ? WindowKey::kFullScreen : WindowKey::kNone;
    default: return WindowKey::kNone;
  }
}

std::vector<Key> KeysFromText(std::string_view utf8) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = screen::DecodeUtf8(utf8, pos);
    if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) continue;
    const std::optional<uint16_t> code = screen::UnicodeToCp932(*cp);
    if (code) keys.push_back(Key::FromCode(*code));
  }
  return keys;
}

std::unique_ptr<SdlHost> SdlHost::Create() {
  // The destructor releases whatever Open got as far as making.
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->Open();
  return host;
}

SdlHost::~SdlHost() {
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The host is the program's only user of SDL.
  SDL_Quit();
}

void SdlHost::ShowFault(const char* message) const {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kWindowCaption, message, window_);
}

void SdlHost::Open() {
  for (int i = 0; i < screen::Color::kCount; ++i) {
    const screen::Rgb rgb = screen::kPalette[std::size_t(i)];
    argb_[std::size_t(i)] = 0xFF000000u | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | uint32_t(rgb.b);
  }
  for (std::size_t i = screen::Color::kCount; i < argb_.size(); ++i) argb_[i] = 0xFF000000u;
  std::fill(pixels_.begin(), pixels_.end(), argb_[0]);

  // Pixels stay square-edged at every scale.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // The lesson is driven from the keyboard, so an idle screen really is idle:
  // a classroom machine may blank or lock it as usual.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!InitVideo()) throw WindowError(SDL_GetError());
  video_ = true;

  const int display = 0;
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  const int guessed_scale = FittingScale(usable.w, usable.h, kGuessedFrameWidth, kGuessedFrameHeight);
  window_ = SDL_CreateWindow(kWindowCaption, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display), kScreenWidth * guessed_scale,
                             kScreenHeight * guessed_scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) throw WindowError(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);

  // No vsync: a present must never hold up a lesson that is only polling.
  // Presents are paced to the display's refresh instead.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) throw WindowError(SDL_GetError());
  if (SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight) != 0) throw WindowError(SDL_GetError());
  CreateTexture();

  // SDL starts with text input on; the lesson wants it only for line input.
  SDL_StopTextInput();
  text_input_ = screen::TextInput::kOff;

  SDL_ShowWindow(window_);
  // Only a shown window has a frame that can be measured; with it known, the
  // window may grow or shrink by a step and is centred frame and all.
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    const int scale = FittingScale(usable.w, usable.h, left + right, top + bottom);
    const int width = kScreenWidth * scale;
    const int height = kScreenHeight * scale;
    if (scale != guessed_scale) SDL_SetWindowSize(window_, width, height);
    const int x = usable.x + std::max(0, (usable.w - width - left - right) / 2) + left;
    const int y = usable.y + std::max(0, (usable.h - height - top - bottom) / 2) + top;
    SDL_SetWindowPosition(window_, x, y);
  }
  UpdateScaleMode();
  UpdateFramePeriod();

  // Black from the first moment, before the lesson draws anything.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);

  OpenAudio();
}

void SdlHost::OpenAudio() {
  // Sound is a nicety: without it the lesson runs just the same.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  audio_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = nullptr;  // queued, never called back
  // Nothing may change: SDL converts to whatever the device really plays.
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (audio_device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ = false;
    return;
  }
  beep_ = MakeBeep();
  SDL_PauseAudioDevice(audio_device_, 0);
}

void SdlHost::CreateTexture() {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (texture_ == nullptr) throw WindowError(SDL_GetError());
  texture_current_ = false;
}

void SdlHost::Beep() {
  if (audio_device_ == 0) return;
  const uint32_t bytes = uint32_t(beep_.size() * sizeof(int16_t));
  // Beeps asked for faster than they sound join into one run of tones rather
  // than a queue that goes on long after.
  if (SDL_GetQueuedAudioSize(audio_device_) > bytes / 2) return;
  SDL_QueueAudio(audio_device_, beep_.data(), bytes);
}

screen::HostState SdlHost::Service(screen::Wait wait, screen::InputSink& input) {
  if (!TakePendingEvents(input)) return screen::HostState::kStop;
  Clock::time_point now = Clock::now();
  const std::optional<Clock::time_point> due = PresentIfDue(now);
  if (wait == screen::Wait::kNone || input.pending()) return screen::HostState::kRunning;

  int timeout_ms = kIdleWaitMs;
  if (due) {
    const auto until_due = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    timeout_ms = int(std::clamp<decltype(until_due)>(until_due, 1, kIdleWaitMs));
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout_ms) != 0) {
    if (!HandleEvent(input, event) || !TakePendingEvents(input)) return screen::HostState::kStop;
  }
  PresentIfDue(Clock::now());
  return screen::HostState::kRunning;
}

void SdlHost::ShowFrame(const Bitmap& frame, screen::Rect changed) {
  const std::vector<uint8_t>& indices = frame.indices();
  for (int y = changed.y; y < changed.bottom(); ++y) {
    const std::size_t row = std::size_t(y) * kScreenWidth;
    for (int x = changed.x; x < changed.right(); ++x) pixels_[row + std::size_t(x)] = argb_[indices[row + std::size_t(x)]];
  }
  frame_pending_ = true;
}

void SdlHost::TakePicture(const Bitmap& picture, const screen::KeyLog& typed) {
  if (picture_handler_) picture_handler_(picture, typed);
}

bool SdlHost::HandleWindowKey(screen::InputSink& input, const SDL_KeyboardEvent& event) {
  const WindowKey key = WindowKeyFromKeyDown(event.keysym.sym, event.keysym.mod);
  if (key == WindowKey::kNone) return false;
  // A held key would flicker between full screen and window, or fill the
  // folder with pictures; only the press itself counts.
  if (event.repeat != 0) return true;
  if (key == WindowKey::kFullScreen) {
    ToggleFullScreen();
  } else {
    // Keys typed before F12 may still be queued: the picture is taken once
    // the lesson has taken them.
    input.RequestPicture();
  }
  return true;
}

void SdlHost::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  // The desktop's own mode: no mode switch, which on a classroom projector can
  // take seconds or fail; the screen is scaled by a whole number inside it.
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
  UpdateScaleMode();
  window_dirty_ = true;
}

void SdlHost::FitToDisplay() {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0) return;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0) return;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int frame_width = kGuessedFrameWidth;
  int frame_height = kGuessedFrameHeight;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    frame_width = left + right;
    frame_height = top + bottom;
  }
  const int scale = FittingScale(usable.w, usable.h, frame_width, frame_height);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width == kScreenWidth * scale && height == kScreenHeight * scale) return;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  // Resized about its centre, the window stays on the display it was moved
  // to; growing from its corner could push it back onto the other one.
  const int centre_x = x + width / 2;
  const int centre_y = y + height / 2;
  SDL_SetWindowSize(window_, kScreenWidth * scale, kScreenHeight * scale);
  SDL_SetWindowPosition(window_, centre_x - kScreenWidth * scale / 2, centre_y - kScreenHeight * scale / 2);
}

void SdlHost::SetTextInput(screen::TextInput mode) {
  if (mode == text_input_) return;
  if (mode == screen::TextInput::kOn) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
  text_input_ = mode;
}

bool SdlHost::TakePendingEvents(screen::InputSink& input) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (!HandleEvent(input, event)) return false;
  }
  return true;
}

bool SdlHost::HandleEvent(screen::InputSink& input, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      return HandleWindowEvent(event.window);
    case SDL_KEYDOWN:
      if (HandleWindowKey(input, event.key)) break;
      // Repeats count: a held key repeats, as the lesson expects.
      input.PushKey(KeyFromKeyDown(event.key.keysym.sym, event.key.keysym.mod, text_input_));
      break;
    case SDL_TEXTINPUT:
      if (text_input_ == screen::TextInput::kOn) {
        for (const Key key : KeysFromText(event.text.text)) input.PushKey(key);
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      texture_current_ = false;
      window_dirty_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The texture is gone with the device; a new one is filled afresh.
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      CreateTexture();
      UpdateScaleMode();
      window_dirty_ = true;
      break;
    default:
      break;
  }
  return true;
}

bool SdlHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      UpdateScaleMode();
      window_dirty_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      window_dirty_ = true;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      UpdateFramePeriod();
      FitToDisplay();
      break;
    default:
      break;
  }
  return true;
}

void SdlHost::UpdateScaleMode() {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const bool shrunk = width < kScreenWidth || height < kScreenHeight;
  SDL_RenderSetIntegerScale(renderer_, shrunk ? SDL_FALSE : SDL_TRUE);
  // Shrinking by dropping pixel rows would lose the one-pixel lines; blending
  // keeps them visible. Every whole-number scale stays nearest-neighbour.
  SDL_SetTextureScaleMode(texture_, shrunk ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void SdlHost::UpdateFramePeriod() {
  int rate = kDefaultRefreshRate;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    rate = mode.refresh_rate;
  }
  frame_period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

std::optional<SdlHost::Clock::time_point> SdlHost::PresentIfDue(Clock::time_point now) {
  if (!window_dirty_ && !frame_pending_) return std::nullopt;
  const Clock::time_point due = last_present_ + frame_period_;
  if (now < due) return due;
  Present(now);
  return std::nullopt;
}

void SdlHost::Present(Clock::time_point now) {
  if (!texture_current_ || frame_pending_) {
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidth * int(sizeof(uint32_t)));
    texture_current_ = true;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  frame_pending_ = false;
  window_dirty_ = false;
  // Paced from when the present began, so the rhythm does not drift by the
  // time the present itself takes.
  last_present_ = now;
}

}  // namespace window
