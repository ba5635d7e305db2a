#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "screen/bitmap.h"
#include "screen/cp932.h"
#include "screen/geometry.h"
#include "screen/host_port.h"
#include "screen/keys.h"

// SDL's own types, declared here so that only sdl_host.cpp needs SDL's headers.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;

namespace window {

using screen::Bitmap;
using screen::Cp932String;

// The window's caption, UTF-8 as SDL wants it; also the caption of the fault
// message box.
inline constexpr char kWindowCaption[] = "多角形の外角";

// The window could not be opened; what() is SDL's own explanation.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest whole-number scale at which the screen and the window frame
// around it fit in the usable area of a display; never below 1.
int FittingScale(int usable_width, int usable_height, int frame_width, int frame_height);

// The key a key press (SDL key code and modifiers) gives, or the empty text
// for none. While text input is on, characters come from the text events and
// only the control keys are taken from key presses.
screen::Key KeyFromKeyDown(int32_t sym, uint16_t mod, screen::TextInput text_input);

// The keys that typed text (UTF-8) gives, one per character. Characters that
// code page 932 cannot encode, and control characters, give no key.
std::vector<screen::Key> KeysFromText(std::string_view utf8);

// Whether a key press belongs to the window rather than to the lesson: F11 and
// Alt+Enter switch full screen, F12 takes a picture of the screen.
enum class WindowKey {
  kNone,        // the lesson's key
  kFullScreen,  // F11, or Enter held with Alt
  kPicture,     // F12
};

// Which window key a key press (SDL key code and modifiers) is.
WindowKey WindowKeyFromKeyDown(int32_t sym, uint16_t mod);

// The host of the real program: one SDL window showing the screen at a whole
// number scale, the keyboard as the key source, and a short tone as the beep.
class SdlHost : public screen::HostPort {
 public:
  // Receives the screen as palette indices when the student presses F12.
  using PictureHandler = std::function<void(const Bitmap& picture, const screen::KeyLog& typed)>;

  // Opens the window (and the sound, when there is any). Throws WindowError
  // when there is no display to open it on.
  static std::unique_ptr<SdlHost> Create();

  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kYes; }

  // Takes the window's events and presents the frame, at most once per
  // display refresh. Wait::kForKey sleeps until an event comes, a present
  // falls due or a short while has passed. Stops when the window closes.
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override;

  // Text events while a line input is open, key presses otherwise.
  void SetTextInput(screen::TextInput mode) override;

  // Takes the changed pixels into the window's picture; shown at the next
  // present.
  void ShowFrame(const Bitmap& frame, screen::Rect changed) override;

  // Queues a short tone and returns at once; silent when there is no sound.
  void Beep() override;

  // Hands the picture F12 asked for to the picture handler.
  void TakePicture(const Bitmap& picture, const screen::KeyLog& typed) override;

  // Shows a fault in a message box owned by the window, and waits until the
  // student has read it.
  void ShowFault(const char* message) const;

  // Sets who gets the picture F12 takes. The picture shows the screen as it
  // stands once the lesson has taken every key typed before F12, so it is the
  // picture gaikaku-replay makes from those keys. Without a handler F12 does
  // nothing.
  void SetPictureHandler(PictureHandler handler) { picture_handler_ = std::move(handler); }

 private:
  using Clock = std::chrono::steady_clock;

  SdlHost() = default;

  void Open();
  void OpenAudio();
  void CreateTexture();
  // Handles every event already waiting; false once the window is closed.
  bool TakePendingEvents(screen::InputSink& input);
  bool HandleEvent(screen::InputSink& input, const SDL_Event& event);
  bool HandleWindowEvent(const SDL_WindowEvent& event);
  // Takes F11, Alt+Enter and F12; false for a key that is the lesson's.
  bool HandleWindowKey(screen::InputSink& input, const SDL_KeyboardEvent& event);
  void ToggleFullScreen();
  // Gives the window the largest whole-number scale that fits the display it
  // is on now, unless it fills the display or was maximized.
  void FitToDisplay();
  // Integer scaling cannot go below 1, so a window smaller than the screen
  // turns it off to show the whole screen shrunk.
  void UpdateScaleMode();
  void UpdateFramePeriod();
  // Presents when something is to be shown and the display is ready for it.
  // Returns when a present is wanted but not yet due.
  std::optional<Clock::time_point> PresentIfDue(Clock::time_point now);
  void Present(Clock::time_point now);

  bool video_ = false;
  bool audio_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t audio_device_ = 0;
  std::vector<int16_t> beep_;

  screen::TextInput text_input_ = screen::TextInput::kOff;

  PictureHandler picture_handler_;

  // A palette index for every byte value (anything past 15 shows black), so
  // the expansion needs no range check.
  std::array<uint32_t, 256> argb_{};
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(std::size_t(screen::kScreenWidth) * screen::kScreenHeight);
  bool texture_current_ = false;  // the texture holds pixels_
  bool frame_pending_ = true;     // pixels_ has news for the screen
  bool window_dirty_ = true;  // exposed or resized: present again
  Clock::time_point last_present_{};
  Clock::duration frame_period_ = std::chrono::microseconds(16667);
};

}  // namespace window
