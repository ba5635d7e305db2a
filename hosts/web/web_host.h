#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "screen/bitmap.h"
#include "screen/geometry.h"
#include "screen/host_port.h"
#include "screen/key_log.h"
#include "screen/keys.h"

namespace web {

// What the page hands the host for one thing the student did. The page's
// script packs it into one number: the kind in the bits above kInputKindShift,
// the value below.
enum class InputKind {
  kKey = 0,      // a key of one byte (arrows, Enter, digits outside a line input)
  kText = 1,     // a character typed into the line input, as a code point
  kPicture = 2,  // the save button or Ctrl+S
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
  // suspended for a moment once its time slice is used up.
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override;

  // Focuses the page's invisible text field, where an input method works,
  // while a line input is open; takes plain keys otherwise.
  void SetTextInput(screen::TextInput mode) override;

  // Takes the changed pixels into the canvas picture, shown at the next
  // suspension.
  void ShowFrame(const screen::Bitmap& frame, screen::Rect changed) override;

  // Sounds the tone through Web Audio; never waits.
  void Beep() override;

  // Encodes the picture as a PNG carrying the keys that drew it, and has the
  // page download it.
  void TakePicture(const screen::Bitmap& picture, const screen::KeyLog& typed) override;

  // Tells the page that the program has ended, so that it says how to start
  // again; the last frame stays on the canvas.
  void ShowEnded();

  // Tells the page of a fault the lesson cannot recover from.
  void ShowFault(const char* message);

 private:
  // Moves the next of what the page has queued into input, once input holds
  // nothing.
  void TakeQueued(screen::InputSink& input);
  // Draws the changed part of the picture into the canvas.
  void Present();

  std::vector<uint8_t> rgba_;  // the frame as the canvas takes it
  screen::Rect dirty_;         // what changed since the last present
  double slice_start_ms_ = 0;  // when the program last got the processor back
};

}  // namespace web
