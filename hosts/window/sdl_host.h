#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/window/beeper.h"
#include "hosts/window/keyboard.h"
#include "hosts/window/player.h"
#include "hosts/window/view.h"
#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/host_port.h"
#include "screen/key_log.h"
#include "screen/keys.h"

// SDL's own types, declared here so that only the window host's sources need
// SDL's headers.
struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;

namespace window {

using picture::Bitmap;

// The window's caption, UTF-8 as SDL wants it; also the caption of the fault
// message box.
inline constexpr char kWindowCaption[] = "多角形の外角";

// The window could not be opened; what() is SDL's own explanation.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a playback of keys ended.
enum class PlaybackEnd {
  kAllKeys,  // every key was typed
  kStopped,  // the teacher stopped it with Esc
};

// The host of the real program: one SDL window showing the screen at a whole
// number scale, the keyboard as the key source, and a short tone as the beep.
//
// The window is drawn by the program itself into the window's own pixels
// (SDL's window surface, with no graphics driver behind it): a screen of
// 640 x 400 needs no more, and a driver would cost many times the program's
// memory and start-up. Only what changed is drawn and sent to the display.
class SdlHost : public screen::HostPort {
 public:
  // Receives the screen as palette indices when the student presses F12,
  // with every key the lesson had taken when it was drawn.
  using PictureHandler = std::function<void(const Bitmap& picture, const screen::KeyLog& typed)>;

  // Opens the window. Throws WindowError when there is no display to open it
  // on.
  static std::unique_ptr<SdlHost> Create();

  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kYes; }

  // Takes the window's events and shows what changed, at most once per
  // display refresh. Wait::kForKey sleeps until an event comes or something
  // timed falls due (a frame to show, the caption to put back); with nothing
  // due it sleeps until an event comes.
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override;

  // Text events while a line input is open, key presses otherwise.
  void SetTextInput(screen::TextInput mode) override;

  // Keeps the frame to draw from and notes the changed pixels; they are
  // drawn and shown at the next present.
  void ShowFrame(const Bitmap& frame, picture::Rect changed) override;

  // Starts a short tone and returns at once; silent when there is no sound.
  void Beep() override;

  // Hands the picture F12 asked for to the picture handler.
  void TakePicture(const Bitmap& picture, const screen::KeyLog& typed) override;

  // Shows a fault in a message box owned by the window, and waits until the
  // student has read it.
  void ShowFault(const char* message) const;

  // Draws what the program was last shown at once, without waiting for the
  // next frame's time: the program has ended and no Service follows.
  void ShowLastFrame();

  // Shows a short note (UTF-8) in the window's title for a few seconds, after
  // the caption, where the student looks; the lesson's screen stays as it is.
  void ShowNotice(std::string_view note);

  // Types keys into the lesson at a pace a class can follow (player.h)
  // before the keyboard takes over; played is called once they are all
  // typed, or the teacher stopped them. While they play, Space pauses and
  // goes on, the right arrow or N plays one side more, F5 or + goes faster
  // (up to every key at once), End types every key left at once, Esc stops
  // them; the window's own keys work as ever, and no other key reaches the
  // lesson.
  void Play(std::unique_ptr<screen::KeySource> keys, std::function<void(PlaybackEnd)> played);

  // Sets who gets the picture F12 takes. The picture shows the screen as it
  // stands once the lesson has taken every key typed before F12, so it is the
  // picture gaikaku-replay makes from those keys. Without a handler F12 does
  // nothing.
  void SetPictureHandler(PictureHandler handler) { picture_handler_ = std::move(handler); }

 private:
  using Clock = std::chrono::steady_clock;

  SdlHost() = default;

  void Open();
  // Gives the window the largest whole-number scale that fits its display,
  // centred on it, once its frame can be measured.
  void PlaceOnDisplay(int guessed_scale);
  // Where TakeEvents looks for events.
  enum class Read {
    kConnection,  // what the display has sent, and SDL's queue
    kQueueOnly,   // only what SDL has already read
  };
  // Handles every event waiting; false once the window is closed.
  bool TakeEvents(screen::InputSink& input, Read read);
  bool HandleEvent(screen::InputSink& input, const SDL_Event& event);
  bool HandleWindowEvent(const SDL_WindowEvent& event);
  // Takes F11, Alt+Enter and F12; false for a key that is the lesson's.
  bool HandleWindowKey(screen::InputSink& input, const SDL_KeyboardEvent& event);
  // The teacher's keys while a script plays: pause, step, faster, to the
  // end, stop.
  void HandlePlaybackKey(const SDL_KeyboardEvent& event);
  // Gives the player's next key when it is due and the lesson waits, having
  // taken the one before.
  void FeedPlayer(screen::InputSink& input, Clock::time_point now);
  void EndPlayback(PlaybackEnd end);
  // The caption, and after it the note or else what the playback does.
  void UpdateTitle();
  void ToggleFullScreen();
  // Gives the window the largest whole-number scale that fits the display it
  // is on now, unless it fills the display or was maximized.
  void FitToDisplay();
  void UpdateFramePeriod();
  // The earliest of what is timed: the next present, the caption's return,
  // the next key of a script.
  std::optional<Clock::time_point> NextDeadline(std::optional<Clock::time_point> present_due) const;
  void RestoreCaptionIfDue(Clock::time_point now);
  // Presents when something is to be shown and the display is ready for it.
  // Returns when a present is wanted but not yet due.
  std::optional<Clock::time_point> PresentIfDue(Clock::time_point now);
  void Present(Clock::time_point now);
  // Takes the window's surface (a new one after a resize) and its format;
  // false when the window has none just now.
  bool TakeSurface();

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Beeper> beeper_;
  screen::TextInput text_input_ = screen::TextInput::kOff;
  PictureHandler picture_handler_;

  // The core's frame, which stays valid and unchanged between its calls
  // while the lesson runs (screen/host_port.h); nullptr until the first one
  // comes, when the screen is all colour 0. And the part of it that is not
  // drawn into the window's pixels yet.
  const Bitmap* shown_ = nullptr;
  picture::Rect undrawn_ = picture::kScreenRect;

  // The window's pixels as last taken, and how the screen sits in them.
  SDL_Surface* surface_ = nullptr;
  uint32_t surface_format_ = 0;
  View view_ = View::For(picture::kScreenWidth, picture::kScreenHeight);
  PixelFormat format_;
  bool resized_ = true;  // the surface must be taken again and drawn afresh
  bool exposed_ = true;  // the display lost what the window showed: send it all

  Clock::time_point last_events_{};
  Clock::time_point last_present_{};
  Clock::duration frame_period_ = std::chrono::microseconds(16667);
  std::optional<Clock::time_point> notice_ends_;
  std::string notice_;

  std::unique_ptr<Player> player_;
  std::function<void(PlaybackEnd)> played_;
};

}  // namespace window
