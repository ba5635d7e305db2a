#pragma once

#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/key_log.h"
#include "screen/keys.h"

// The host port: everything a platform has to provide for the lesson to run
// on it, and everything it may rely on. A host (a window, a headless runner,
// a browser page) implements HostPort; the core calls it and never knows
// which host it has, and the host never reaches into the core.
//
// What a host must provide:
//   frames     whether it shows frames at all
//   Service    bring pending input in; block only when told the lesson waits
//   SetTextInput  switch typed-text input (an input method) on and off
//   ShowFrame  take a finished frame; only the changed rectangle is new
//   Beep       start a short tone and return at once
//   TakePicture   hand a picture it asked for, and the keys that drew it, to
//                 wherever pictures go
// and, to say that the program must stop (the window was closed, a script
// ran out, a picture was opened), it returns HostState::kStop from Service.
//
// The lesson is written as a blocking program: it loops on a non-blocking key
// read and services events between statements. The core turns that into the
// two calls a host sees, Service(Wait::kNone) between statements and
// Service(Wait::kForKey) when the lesson has nothing to do until a key comes,
// so a host that cannot block (a browser page) yields there instead.
//
// What a host may rely on:
//   Thread    frames() is asked once, when the runtime is made; every other
//             call comes on the thread that called Runtime::Run, from inside
//             Run, none after it returns, and none from inside another. The
//             InputSink given to Service is for that call only.
//   Frames    ShowFrame comes only just before Service, and once more as the
//             program ends (the screen it ended on, which the host shows
//             before it goes), and only when a pixel differs from the frame
//             handed over before. The frame is the
//             same object on every call from one runtime, and stays valid
//             and unchanged until the next ShowFrame or the end of Run, so a
//             host keeps a reference to it rather than a copy and may redraw
//             any part of it at any time in between (after a resize, say).
//             changed is never empty, lies within the screen, and is the
//             smallest rectangle holding every pixel that differs; every
//             pixel outside it is as before. Before the first frame the
//             screen is all colour 0.
//   Beeps     Beep comes at the moment the lesson beeps, between frames:
//             pixels drawn before the beep reach the host with the next
//             ShowFrame, so a beep is heard before the frame that shows
//             what it sounds for.
//   Service   with Wait::kNone it must return at once (a busy lesson calls
//             it dozens of times a key); with Wait::kForKey it may block
//             until input comes or something of the host's own falls due,
//             and may return with nothing pushed: the core asks again.
//   Pictures  TakePicture comes only once the lesson has taken every key
//             pushed before the request, when it asks for the next one or as
//             the program ends; the picture is the whole screen, text
//             over graphics, and it and the key log are valid only during
//             the call.
//
// What a host needs besides this file, so that every host shows, sounds and
// types the lesson alike:
//   picture/palette.h   the colour of each palette index of a frame
//   screen/keys.h       the key codes the lesson reads, and TypedKey, the one
//                       rule for the key a typed character gives
//   screen/beep_tone.h  the one tone that Beep sounds
//   screen/pacing.h     how long a host that plays keys waits before each

namespace screen {

// How long a host may take in Service.
enum class Wait {
  kNone,    // the lesson is busy: take what is pending and return at once
  kForKey,  // the lesson waits for a key: the host may sleep until input comes
};

// What Service found.
enum class HostState {
  kRunning,  // go on
  kStop,     // end the program: the window was closed, or input ran out
};

// Whether the host should collect typed text (and an input method's output)
// rather than plain key presses.
enum class TextInput { kOff, kOn };

// Whether a host shows frames at all; a headless runner does not, and then
// the core spends no time composing them.
enum class ShowsFrames { kNo, kYes };

// Where a host puts what the user did.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // Queues a key for the lesson.
  virtual void PushKey(Key key) = 0;
  // Asks for a picture of the screen as it stands once the lesson has taken
  // every key pushed before this request; it comes back through TakePicture.
  virtual void RequestPicture() = 0;
  // Whether anything pushed is still waiting for the lesson. A host that
  // types keys as they are wanted (a script, a replay) gives the next one
  // only when nothing waits, as if the student typed it just then.
  virtual bool pending() const = 0;
};

// The one interface between the core and a platform. See the top of this file.
class HostPort {
 public:
  virtual ~HostPort() = default;

  // Whether ShowFrame is wanted; asked once, when the core starts.
  virtual ShowsFrames frames() const = 0;

  // Moves pending input into input. With Wait::kForKey the host may block
  // until input arrives or a frame falls due; with Wait::kNone it returns at
  // once. kStop ends the program.
  virtual HostState Service(Wait wait, InputSink& input) = 0;

  // Typed text is wanted while a line input is open. Called when it changes.
  virtual void SetTextInput(TextInput mode) = 0;

  // A new frame: the whole screen as palette indices, of which only the
  // pixels inside changed differ from the frame shown before. Called just
  // before Service, and only when a pixel changed; frame stays valid and
  // unchanged until the next call or the end of Run (see the top of this
  // file). Called once more when the program ends, with the screen it ended
  // on, which the host shows before it goes.
  virtual void ShowFrame(const picture::Bitmap& frame, picture::Rect changed) = 0;

  // Starts a beep; never blocks.
  virtual void Beep() = 0;

  // The picture asked for with RequestPicture, and every key the lesson had
  // taken when it was drawn: typing them again draws it again. Both are
  // valid only during the call.
  virtual void TakePicture(const picture::Bitmap& picture, const KeyLog& typed) = 0;
};

}  // namespace screen
