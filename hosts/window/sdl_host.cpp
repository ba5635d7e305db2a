#include "hosts/window/sdl_host.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "screen/keys.h"

namespace window {

using picture::kScreenHeight;
using picture::kScreenWidth;
using screen::Key;

namespace {

XErrorHandler previous_x_error_handler = nullptr;

// SDL wakes its waiting event loop by sending an event to the window over a
// second connection. When the window is closed at that very moment, the X
// server may take the window's destruction first and answer the late
// wake-up with BadWindow, which Xlib's own handler turns into exit status 1
// at the end of a lesson that closed normally. That one error is harmless;
// every other error goes on to the handler that was there before.
int IgnoreLateWakeUp(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_x_error_handler != nullptr ? previous_x_error_handler(display, error) : 0;
}

// A frame the system cannot measure is guessed generously, so that the window
// never ends up larger than the display.
constexpr int kGuessedFrameWidth = 16;
constexpr int kGuessedFrameHeight = 64;
// A window is never made so small that nothing can be seen.
constexpr int kMinimumWindowWidth = kScreenWidth / 4;
constexpr int kMinimumWindowHeight = kScreenHeight / 4;

constexpr int kDefaultRefreshRate = 60;
// How often a busy lesson looks for the window's events: far below what a
// key press takes to be noticed, far above the lesson's pace between two of
// its statements.
constexpr std::chrono::milliseconds kBusyEventInterval{1};

// Long enough to be read, short enough not to be in the way.
constexpr std::chrono::seconds kNoticeDuration{6};
// Between the caption and a note. Not a dash: Xlib in the C locale fails to
// encode U+2014, and SDL then leaves the title unchanged.
constexpr char kNoticeSeparator[] = " ｜ ";

// The part of a display that windows may take: without its panels where the
// system says where they are, else the whole display; nothing when neither
// is known.
std::optional<SDL_Rect> UsableArea(int display) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0 || SDL_GetDisplayBounds(display, &usable) == 0) return usable;
  return std::nullopt;
}
// Where a display is not known, the screen at scale 1 is what fits.
constexpr SDL_Rect kUnknownArea{0, 0, kScreenWidth, kScreenHeight};

// The frame the window manager puts around a window.
struct Borders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The window's frame, once the window manager has reported one: no frame at
// all is one it has not reported yet.
std::optional<Borders> FrameOf(SDL_Window* window) {
  Borders b;
  if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0 ||
      b.top + b.left + b.bottom + b.right == 0) {
    return std::nullopt;
  }
  return b;
}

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

// The colours of the palette in the surface's format.
PixelFormat FormatOf(const SDL_PixelFormat& format) {
  if (format.palette == nullptr) {
    return PixelFormat::FromMasks(format.Rmask, format.Gmask, format.Bmask, format.Amask);
  }
  // A display of palette entries: SDL finds the nearest of each colour.
  PixelFormat indexed;
  indexed.palette.fill(SDL_MapRGB(&format, 0, 0, 0));
  for (int i = 0; i < picture::Color::kCount; ++i) {
    const picture::Rgb rgb = picture::kPalette[std::size_t(i)];
    indexed.palette[std::size_t(i)] = SDL_MapRGB(&format, rgb.r, rgb.g, rgb.b);
  }
  return indexed;
}

SDL_Rect ToSdl(picture::Rect r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

// The teacher's keys while a script plays. None of them reaches the lesson,
// which takes no key from the keyboard until the playback ends.
enum class PlaybackKey {
  kNone,
  kPause,   // Space: pause, and go on
  kStep,    // the right arrow or N: one side more
  kFaster,  // F5 or +: faster, up to every key at once
  kToEnd,   // End: every key left at once
  kStop,    // Esc: the keyboard takes over from here
};

PlaybackKey PlaybackKeyFromKeyDown(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_SPACE:
      return PlaybackKey::kPause;
    case SDLK_RIGHT:
    case SDLK_n:
      return PlaybackKey::kStep;
    case SDLK_F5:
    case SDLK_KP_PLUS:
    case SDLK_PLUS:
      return PlaybackKey::kFaster;
    case SDLK_END:
      return PlaybackKey::kToEnd;
    case SDLK_ESCAPE:
      return PlaybackKey::kStop;
    default:
      return PlaybackKey::kNone;
  }
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create() {
  // The destructor releases whatever Open got as far as making.
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->Open();
  return host;
}

SdlHost::~SdlHost() {
  // The sound thread uses SDL too: it ends before SDL does.
  beeper_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The host is the program's only user of SDL.
  SDL_Quit();
}

void SdlHost::ShowFault(const char* message) const {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kWindowCaption, message, window_);
}

void SdlHost::ShowLastFrame() {
  if (!undrawn_.empty() || resized_ || exposed_) Present(Clock::now());
}

void SdlHost::Open() {
  // The window's own pixels, with no graphics driver behind them: without
  // this SDL would put an OpenGL renderer under the window surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The lesson is driven from the keyboard, so an idle screen really is idle:
  // a classroom machine may blank or lock it as usual.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Set before SDL's video starts, so that SDL keeps it as the handler it
  // falls back on and puts back when it closes its connections, which is
  // when the late error arrives.
  previous_x_error_handler = XSetErrorHandler(IgnoreLateWakeUp);
  if (!InitVideo()) throw WindowError(SDL_GetError());
  video_ = true;
  // The sound thread starts and stops SDL's audio; its device events would
  // only wake the lesson.
  SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);

  const int display = 0;
  const SDL_Rect usable = UsableArea(display).value_or(kUnknownArea);
  const int guessed_scale = FittingScale(usable.w, usable.h, kGuessedFrameWidth, kGuessedFrameHeight);
  window_ = SDL_CreateWindow(kWindowCaption, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display), kScreenWidth * guessed_scale,
                             kScreenHeight * guessed_scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) throw WindowError(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);

  // SDL starts with text input on; the lesson wants it only for line input.
  SDL_StopTextInput();
  text_input_ = screen::TextInput::kOff;

  SDL_ShowWindow(window_);
  PlaceOnDisplay(guessed_scale);
  UpdateFramePeriod();
  // The first Service presents, black where the lesson has drawn nothing
  // yet: a frame of its own here would only hold the lesson's first one up.

  beeper_ = std::make_unique<Beeper>();
}

void SdlHost::PlaceOnDisplay(int guessed_scale) {
  // Only a shown window has a frame that can be measured; with it known, the
  // window may grow or shrink by a step, and is centred frame and all when
  // the frame does not fit where it is. Moving a window costs SDL a wait for
  // the window manager, so a window that fits stays where it was put.
  // Without a frame the guess the window was made with stands.
  const std::optional<Borders> frame = FrameOf(window_);
  if (!frame) return;
  const auto [top, left, bottom, right] = *frame;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  const SDL_Rect usable = UsableArea(display).value_or(kUnknownArea);
  const int scale = FittingScale(usable.w, usable.h, left + right, top + bottom);
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const bool fits = x - left >= usable.x && y - top >= usable.y && x + width + right <= usable.x + usable.w &&
                    y + height + bottom <= usable.y + usable.h;
  if (scale == guessed_scale && fits) return;
  if (scale != guessed_scale) SDL_SetWindowSize(window_, width, height);
  x = usable.x + std::max(0, (usable.w - width - left - right) / 2) + left;
  y = usable.y + std::max(0, (usable.h - height - top - bottom) / 2) + top;
  SDL_SetWindowPosition(window_, x, y);
}

void SdlHost::Beep() {
  if (beeper_) beeper_->Beep();
}

screen::HostState SdlHost::Service(screen::Wait wait, screen::InputSink& input) {
  Clock::time_point now = Clock::now();
  // Every read of the display's connection is a system call or two. A busy
  // lesson calls in between its statements, dozens of times a key, so it
  // reads at most once a millisecond; a waiting one reads in SDL's wait,
  // which reads before it sleeps.
  if (wait == screen::Wait::kNone) {
    if (now - last_events_ >= kBusyEventInterval) {
      last_events_ = now;
      if (!TakeEvents(input, Read::kConnection)) return screen::HostState::kStop;
    }
    RestoreCaptionIfDue(now);
    PresentIfDue(now);
    return screen::HostState::kRunning;
  }
  if (!TakeEvents(input, Read::kQueueOnly)) return screen::HostState::kStop;
  FeedPlayer(input, now);
  RestoreCaptionIfDue(now);
  const std::optional<Clock::time_point> due = PresentIfDue(now);
  if (input.pending()) return screen::HostState::kRunning;

  // Asleep until an event comes, or the next thing timed: a waiting lesson
  // with nothing timed costs no wake-ups at all.
  SDL_Event event;
  int got = 0;
  if (const std::optional<Clock::time_point> deadline = NextDeadline(due)) {
    const auto until = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    const int timeout_ms = int(std::clamp<decltype(until)>(until, 1, std::numeric_limits<int>::max()));
    got = SDL_WaitEventTimeout(&event, timeout_ms);
  } else {
    got = SDL_WaitEvent(&event);
  }
  now = Clock::now();
  last_events_ = now;
  if (got != 0) {
    if (!HandleEvent(input, event) || !TakeEvents(input, Read::kQueueOnly)) return screen::HostState::kStop;
  }
  FeedPlayer(input, now);
  RestoreCaptionIfDue(now);
  PresentIfDue(now);
  return screen::HostState::kRunning;
}

void SdlHost::ShowFrame(const Bitmap& frame, picture::Rect changed) {
  shown_ = &frame;
  undrawn_ = undrawn_.United(changed.Intersected(picture::kScreenRect));
}

void SdlHost::TakePicture(const Bitmap& picture, const screen::KeyLog& typed) {
  if (picture_handler_) picture_handler_(picture, typed);
}

void SdlHost::ShowNotice(std::string_view note) {
  notice_ = note;
  notice_ends_ = Clock::now() + kNoticeDuration;
  UpdateTitle();
}

void SdlHost::RestoreCaptionIfDue(Clock::time_point now) {
  if (!notice_ends_ || now < *notice_ends_) return;
  notice_.clear();
  notice_ends_.reset();
  UpdateTitle();
}

namespace {

// What the title says of a playback: what it does, and the keys that steer
// it from there.
std::string PlaybackNote(screen::PlaybackState state, screen::PlaybackSpeed speed) {
  switch (state) {
    case screen::PlaybackState::kPaused:
      return "一時停止中 (Space: 続ける, →: 1辺ずつ, End: 最後まで, Esc: 止める)";
    case screen::PlaybackState::kStepping:
      return "1辺ずつ再生中 (Space: 一時停止, Esc: 止める)";
    case screen::PlaybackState::kJumping:
      return "最後まで再生中 (Esc: 止める)";
    case screen::PlaybackState::kPlaying:
    case screen::PlaybackState::kDone:
      break;
  }
  std::string note = "再生中";
  if (speed.at_once()) {
    note += " 一気に";
  } else if (speed.times() > 1) {
    note += " ×" + std::to_string(speed.times());
  }
  return note + " (Space: 一時停止, →: 1辺ずつ, F5: 速く, End: 最後まで, Esc: 止める)";
}

}  // namespace

void SdlHost::UpdateTitle() {
  std::string title = kWindowCaption;
  std::string note = notice_;
  if (note.empty() && player_) note = PlaybackNote(player_->state(), player_->speed());
  if (!note.empty()) title += kNoticeSeparator + note;
  SDL_SetWindowTitle(window_, title.c_str());
}

std::optional<SdlHost::Clock::time_point> SdlHost::NextDeadline(std::optional<Clock::time_point> present_due) const {
  std::optional<Clock::time_point> earliest = present_due;
  for (const std::optional<Clock::time_point>& t : {notice_ends_, player_ ? player_->due() : std::nullopt}) {
    if (t && (!earliest || *t < *earliest)) earliest = t;
  }
  return earliest;
}

void SdlHost::Play(std::unique_ptr<screen::KeySource> keys, std::function<void(PlaybackEnd)> played) {
  player_ = std::make_unique<Player>(std::move(keys), Clock::now());
  played_ = std::move(played);
  if (player_->done()) {
    EndPlayback(PlaybackEnd::kAllKeys);
    return;
  }
  UpdateTitle();
}

void SdlHost::FeedPlayer(screen::InputSink& input, Clock::time_point now) {
  if (!player_ || input.pending()) return;
  const screen::PlaybackState before = player_->state();
  if (const std::optional<Key> key = player_->Take(now, text_input_)) input.PushKey(*key);
  if (player_->done()) {
    EndPlayback(PlaybackEnd::kAllKeys);
  } else if (player_->state() != before) {
    UpdateTitle();  // a step came to its end
  }
}

void SdlHost::EndPlayback(PlaybackEnd end) {
  player_.reset();
  ShowNotice(end == PlaybackEnd::kAllKeys ? "再生が終わりました" : "再生を止めました");
  // The callback is taken out before it runs: one that starts another
  // playback sets a callback of its own, which must outlive this call.
  const std::function<void(PlaybackEnd)> played = std::move(played_);
  played_ = nullptr;
  if (played) played(end);
}

void SdlHost::HandlePlaybackKey(const SDL_KeyboardEvent& event) {
  // A held key would flicker between pause and play, or run through the
  // speeds and the sides.
  if (event.repeat != 0) return;
  const Clock::time_point now = Clock::now();
  switch (PlaybackKeyFromKeyDown(event.keysym.sym)) {
    case PlaybackKey::kPause:
      player_->TogglePause(now);
      break;
    case PlaybackKey::kStep:
      player_->Step(now);
      break;
    case PlaybackKey::kFaster:
      player_->Faster();
      break;
    case PlaybackKey::kToEnd:
      player_->JumpToEnd(now);
      break;
    case PlaybackKey::kStop:
      // The lesson goes on live from the key typed last.
      EndPlayback(PlaybackEnd::kStopped);
      return;
    case PlaybackKey::kNone:
      return;
  }
  UpdateTitle();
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
  resized_ = true;
}

void SdlHost::FitToDisplay() {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0) return;
  const std::optional<SDL_Rect> area = UsableArea(display);
  if (!area) return;
  const SDL_Rect usable = *area;
  int frame_width = kGuessedFrameWidth;
  int frame_height = kGuessedFrameHeight;
  if (const std::optional<Borders> frame = FrameOf(window_)) {
    frame_width = frame->left + frame->right;
    frame_height = frame->top + frame->bottom;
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

bool SdlHost::TakeEvents(screen::InputSink& input, Read read) {
  // One read for all of them: SDL_PollEvent would read again for each.
  if (read == Read::kConnection) SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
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
      if (player_) {
        HandlePlaybackKey(event.key);
        break;
      }
      // Repeats count: a held key repeats, as the lesson expects.
      input.PushKey(KeyFromKeyDown(event.key.keysym.sym, event.key.keysym.mod, text_input_));
      break;
    case SDL_TEXTINPUT:
      // While a script plays, typing steers the playback, not the lesson.
      if (text_input_ == screen::TextInput::kOn && !player_) {
        for (const Key key : KeysFromText(event.text.text)) input.PushKey(key);
      }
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
      // The old surface is gone with the old size.
      resized_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      exposed_ = true;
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
  if (!resized_ && !exposed_ && undrawn_.empty()) return std::nullopt;
  const Clock::time_point due = last_present_ + frame_period_;
  if (now < due) return due;
  Present(now);
  return std::nullopt;
}

bool SdlHost::TakeSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  if (surface != surface_ || surface->w != view_.width() || surface->h != view_.height() ||
      surface->format->format != surface_format_) {
    surface_ = surface;
    surface_format_ = surface->format->format;
    format_ = FormatOf(*surface->format);
    view_ = View::For(surface->w, surface->h);
    resized_ = true;
  }
  return true;
}

void SdlHost::Present(Clock::time_point now) {
  // Paced from when the present began, so the rhythm does not drift by the
  // time the present itself takes.
  last_present_ = now;
  // A window without pixels just now (being resized, say) is drawn whole
  // once it has them again.
  if (!TakeSurface()) return;
  const bool locked = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
  const PixelTarget target{static_cast<uint8_t*>(surface_->pixels), surface_->pitch, surface_->format->BytesPerPixel,
                           surface_->w, surface_->h};
  if (resized_) {
    DrawBorders(view_, format_, target);
    if (shown_ != nullptr) {
      DrawScreen(*shown_, picture::kScreenRect, view_, format_, target);
    } else {
      DrawBlankScreen(view_, format_, target);
    }
    if (locked) SDL_UnlockSurface(surface_);
    SDL_UpdateWindowSurface(window_);
  } else {
    picture::Rect drawn;
    if (shown_ != nullptr) {
      drawn = DrawScreen(*shown_, undrawn_, view_, format_, target);
    } else {
      DrawBlankScreen(view_, format_, target);
      drawn = view_.area();
    }
    if (locked) SDL_UnlockSurface(surface_);
    if (exposed_) {
      SDL_UpdateWindowSurface(window_);
    } else if (!drawn.empty()) {
      const SDL_Rect rect = ToSdl(drawn);
      SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
  }
  undrawn_ = {};
  resized_ = false;
  exposed_ = false;
}

}  // namespace window
