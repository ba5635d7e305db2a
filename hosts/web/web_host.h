#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/key_script.h"
#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/host_port.h"
#include "screen/key_log.h"
#include "screen/keys.h"
#include "screen/runtime.h"

namespace web {

// What the page hands the host for one thing the student did. The page's
// script packs it into one number: the kind in the bits above kInputKindShift,
// the value below.
enum class InputKind {
  kKey = 0,      // a key of one byte (arrows, Enter, digits outside a line input)
  kText = 1,     // a character typed into the line input, as a code point
  kPicture = 2,  // the save button or Ctrl+S
  kOpen = 3,     // a picture dropped on the page or chosen: its bytes wait in the page
  kRestart = 4,  // はじめから after the end: a new run of the lesson
};
inline constexpr int kInputKindShift = 24;

// One input from the page: a key for the lesson, a picture request, or
// nothing (a character that code page 932 cannot encode, a control character).
struct PageInput {
  InputKind kind = InputKind::kKey;
  screen::Key key;
};

// Reads what the page packed into one number.
PageInput DecodePageInput(int32_t packed);

// The host of the browser page: the lesson draws into a canvas, keys come
// from the keyboard, the input method and the on-screen keys, the beep from
// Web Audio. The lesson blocks as it does everywhere; the host gives the
// browser its turn by suspending the program (Asyncify) while the lesson
// waits for a key, and every few milliseconds while it is busy, so that the
// page is drawn and stays responsive.
class WebHost : public screen::HostPort {
 public:
  WebHost();

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kYes; }

  // Takes what the page queued. Wait::kForKey with nothing queued shows the
  // frame and suspends until the student does something; a busy lesson is
  // suspended for a moment once its time slice is used up. Stops the run
  // when a picture is opened, whose keys then start the lesson again.
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override;

  // Focuses the page's invisible text field, where an input method works,
  // while a line input is open; takes plain keys otherwise.
  void SetTextInput(screen::TextInput mode) override;

  // Takes the changed pixels into the canvas picture, shown at the next
  // suspension.
  void ShowFrame(const picture::Bitmap& frame, picture::Rect changed) override;

  // Sounds the tone through Web Audio; never waits.
  void Beep() override;

  // Has the browser encode the picture as a PNG, adds the keys that drew it,
  // and has the page download it.
  void TakePicture(const picture::Bitmap& picture, const screen::KeyLog& typed) override;

  // Tells the page that a run of the lesson starts on runtime, whose text
  // and keys the page is told of whenever it waits. The canvas starts black,
  // as the new run's screen does.
  void ShowStarted(const screen::Runtime& runtime);

  // Types the keys the page kept of the run it showed before a reload, at
  // once, into the first run; nothing when it kept none.
  void ResumeKeptRun();

  // Tells the page that the program has ended, so that it says how to start
  // again; the last frame stays on the canvas.
  void ShowEnded();

  // After the end: waits, the last screen still shown, until a picture with
  // keys is opened or the page asks for a new run; save_picture saves the
  // last screen meanwhile.
  void WaitAfterEnd(const std::function<void()>& save_picture);

  // Tells the page of a fault the lesson cannot recover from.
  void ShowFault(const char* message);

 private:
  // What the page's queue is for now.
  enum class Mode {
    kLive,     // the student's keys go to the lesson
    kPlaying,  // an opened picture's keys are typed; the student's wait
    kEnded,    // the program has ended; only pictures are opened or saved
  };

  // Moves the next of what the page has queued into input, once input holds
  // nothing. Keys count only while the lesson is live.
  void TakeQueued(screen::InputSink& input);
  // Types the next key of an opened picture once the one before is taken
  // and its time has come; sleeps for it when the lesson waits.
  void Play(screen::Wait wait, screen::InputSink& input);
  // Takes the keys of the picture the page holds: on success they are typed
  // into a new run of the lesson; otherwise the page says why not.
  void OpenPicture();
  // Draws the changed part of the picture into the canvas.
  void Present();
  // Before the page waits: hands it the text the screen shows, when it
  // changed, for screen readers, and the keys of the run, when more were
  // taken, for the page to keep over a reload.
  void TellPage();

  std::vector<uint32_t> pixels_;  // the frame as the canvas takes it, RGBA
  picture::Rect dirty_;           // what changed since the last present
  double slice_start_ms_ = 0;     // when the program last got the processor back
  Mode mode_ = Mode::kLive;
  // How an opened picture's keys are typed.
  enum class Pace {
    kClass,   // at the class pace of the window's --play
    kAtOnce,  // without a pause: the keys of a run kept over a reload
  };
  std::optional<io::KeyScript> playback_;                   // the keys of the opened picture
  bool restart_ = false;                                    // a picture was opened: the lesson starts again
  std::optional<screen::Key> next_played_;                  // the next of its keys
  double next_key_ms_ = 0;                                  // when that key is typed
  Pace pace_ = Pace::kClass;                                // how its keys are typed
  screen::TextInput text_input_ = screen::TextInput::kOff;  // whether a line input takes keys
  std::string run_script_;                                  // the script those keys came from
  const screen::Runtime* runtime_ = nullptr;                // the run the page shows
  std::string told_text_;                                   // the screen's text as the page has it
  uint64_t told_keys_ = UINT64_MAX;                         // how many keys the page has kept
};

}  // namespace web
