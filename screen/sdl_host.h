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
#include "screen/host.h"

// SDL's own types, declared here so that only sdl_host.cpp needs SDL's headers.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;

namespace screen {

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
Cp932String KeyFromKeyDown(int32_t sym, uint16_t mod, bool text_input);

// The keys that typed text (UTF-8) gives, one per character. Characters that
// code page 932 cannot encode, and control characters, give no key.
std::vector<Cp932String> KeysFromText(std::string_view utf8);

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
class SdlHost : public Host {
 public:
  // Receives the screen as palette indices when the student presses F12.
  using PictureHandler = std::function<void(const Bitmap& picture)>;

  // Opens the window (and the sound, when there is any). Throws WindowError
  // when there is no display to open it on.
  static std::unique_ptr<SdlHost> Create();

  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Takes the window's events and presents the frame, at most once per
  // display refresh. kUntilEvent sleeps until an event comes, a present falls
  // due or a short while has passed. Throws EndProgram when the window closes.
  void ServiceEvents(Runtime& runtime, WaitMode mode) override;

  // Queues a short tone and returns at once; silent when there is no sound.
  void Beep() override;


  // Shows a fault in a message box owned by the window, and waits until the
  // student has read it.
  void ShowFault(const char* message) const;
  // Whether an audio device is open.
  bool has_sound() const { return audio_device_ != 0; }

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
  // Switches text input on while a line input is open, off otherwise.
  void SyncTextInput(const Runtime& runtime);
  // Handles every event already waiting.
  void TakePendingEvents(Runtime& runtime);
  void HandleEvent(Runtime& runtime, const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  // Takes F11, Alt+Enter and F12; false for a key that is the lesson's.
  bool HandleWindowKey(Runtime& runtime, const SDL_KeyboardEvent& event);
  void ToggleFullScreen();
  // Gives the window the largest whole-number scale that fits the display it
  // is on now, unless it fills the display or was maximized.
  void FitToDisplay();
  // Queues a key for the lesson, behind any picture still waiting its turn.
  void PushKey(Runtime& runtime, Cp932String key);
  // Takes the waiting pictures whose keys the lesson has all taken, and
  // passes on the keys typed after them.
  void ReleaseHeld(Runtime& runtime);
  void TakePicture(const Runtime& runtime);
  // Integer scaling cannot go below 1, so a window smaller than the screen
  // turns it off to show the whole screen shrunk.
  void UpdateScaleMode();
  void UpdateFramePeriod();
  // Presents when something is to be shown and the display is ready for it.
  // Returns when a present is wanted but not yet due.
  std::optional<Clock::time_point> PresentIfDue(const Runtime& runtime, Clock::time_point now);
  void Present(const Runtime& runtime, Clock::time_point now);

  bool video_ = false;
  bool audio_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t audio_device_ = 0;
  std::vector<int16_t> beep_;

  bool text_input_ = false;

  PictureHandler picture_handler_;
  // Keys typed after an F12 whose picture is not taken yet, in order; an
  // empty entry is such an F12.
  std::deque<std::optional<Cp932String>> held_;

  // A palette index for every byte value (anything past 15 shows black), so
  // the expansion needs no range check.
  std::array<uint32_t, 256> argb_{};
  Bitmap picture_{kScreenWidth, kScreenHeight};
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(std::size_t(kScreenWidth) * kScreenHeight);
  bool texture_current_ = false;  // the texture holds uploaded_serial_
  uint64_t uploaded_serial_ = 0;
  bool shown_any_ = false;
  uint64_t shown_serial_ = 0;
  bool window_dirty_ = true;  // exposed or resized: present again
  Clock::time_point last_present_{};
  Clock::duration frame_period_ = std::chrono::microseconds(16667);
};

}  // namespace screen
