#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/key_script.h"
#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/host_port.h"
#include "screen/key_log.h"
#include "screen/keys.h"
#include "screen/playback.h"
#include "screen/runtime.h"

namespace web {

// What the page hands the host for one thing the student did. The page's
// script packs it into one number: the kind in the bits above kInputKindShift,
// the value below.
enum class InputKind {
  kKey = 0,       // a key of one byte (arrows, Enter, digits outside a line input)
  kText = 1,      // a character typed into the line input, as a code point
  kPicture = 2,   // the save button or Ctrl+S
  kOpen = 3,      // a picture dropped on the page or chosen: its bytes wait in the page
  kRestart = 4,   // はじめから after the end: a new run of the lesson
  kPlayback = 5,  // the teacher's control of an opened picture's playback
};

// What the teacher asks of the playback of an opened picture, the value of
// an input of kind kPlayback.
enum class PlaybackControl {
  kNone = -1,   // none of these: let go
  kPause = 0,   // pause, or go on
  kStep = 1,    // one side more, or up to the next prompt
  kFaster = 2,  // twice the speed, up to every key at once
  kToEnd = 3,   // every key left at once
  kStop = 4,    // the student's keys from here on
};
inline constexpr int kInputKindShift = 24;

// One input from the page: a key for the lesson, a picture request, or
// nothing (a character that code page 932 cannot encode, a control character).
struct PageInput {
  InputKind kind = InputKind::kKey;
  screen::Key key;
  PlaybackControl control = PlaybackControl::kNone;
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
  // Types the next key of an opened picture once the lesson waits for it,
  // has taken the one before, and its time has come; until then the page
  // is shown and the program sleeps, woken early by what the page queues
  // (the teacher's controls among it).
  void Play(screen::InputSink& input);
  // The moment the playback's next key is measured against.
  using Moment = screen::Playback::Moment;
  Moment PlaybackNow() const;
  // What the teacher asked of the playback.
  void Control(PlaybackControl control);
  // The playback is over: every key typed, or stopped by the teacher. The
  // lesson is the student's from here on.
  void EndPlayback();
  // Tells the page what the playback does, for its controls and its live
  // region; once it is over, or for keys kept over a reload, that none plays.
  void TellPlayback();
  // Takes the keys of the picture the page holds: on success they are typed
  // into a new run of the lesson; otherwise the page says why not.
  void OpenPicture();
  // Whether a busy lesson has had its time slice, the clock read only now
  // and then (SliceUsedUp in web_host.cpp says how often).
  bool SliceUsedUp();
  // Draws the changed part of the picture into the canvas.
  void Present();
  // Before the page waits: hands it the text the screen shows, when it
  // changed, for screen readers, and the keys of the run, when more were
  // taken, for the page to keep over a reload.
  void TellPage();

  std::vector<uint32_t> pixels_;  // the frame as the canvas takes it, RGBA
  picture::Rect dirty_;           // what changed since the last present
  double slice_start_ms_ = 0;     // when the program last got the processor back
  double clocked_ms_ = 0;         // when a busy lesson last read the clock
  int clock_stride_ = 1;          // how many services pass between two reads of the clock
  int services_unclocked_ = 1;    // how many more pass before the next read
  Mode mode_ = Mode::kLive;
  // How an opened picture's keys are typed.
  enum class Pace {
    kClass,   // at the class pace of the window's --play, under the teacher's control
    kAtOnce,  // without a pause or a word: the keys of a run kept over a reload
  };
  std::unique_ptr<io::KeyScript> opened_;                   // the keys of the picture opened, for the next run
  Pace opened_pace_ = Pace::kClass;                         // how they are to be typed
  std::optional<screen::Playback> playback_;                // the keys of this run being typed
  Pace pace_ = Pace::kClass;                                // how they are typed
  Moment played_from_{};                                    // when the playback began
  bool restart_ = false;                                    // a picture was opened: the lesson starts again
  screen::TextInput text_input_ = screen::TextInput::kOff;  // whether a line input takes keys
  std::string run_script_;                                  // the script those keys came from
  const screen::Runtime* runtime_ = nullptr;                // the run the page shows
  std::string told_text_;                                   // the screen's text as the page has it
  uint64_t told_keys_ = UINT64_MAX;                         // how many keys the page has kept
};

}  // namespace web
