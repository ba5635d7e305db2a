#pragma once

namespace screen {

class Runtime;

// How long a host may take to service its events.
enum class WaitMode {
  kPoll,        // take what is pending and return at once
  kUntilEvent,  // the lesson is waiting for a key: block until something happens
};

// What a host does for the core: bring keys in, keep the window alive, show the
// frame and make sounds. The core calls it; the core never knows which host it
// has.
class Host {
 public:
  virtual ~Host() = default;

  // Moves pending input into runtime.keys() and presents the frame if it
  // changed. May throw EndProgram (the window was closed) or InputExhausted
  // (a headless script has run out while the lesson waits).
  virtual void ServiceEvents(Runtime& runtime, WaitMode mode) = 0;

  // Starts a beep and returns at once.
  virtual void Beep() = 0;
};

// Thrown by PsEND and by a closed window; the host start-up catches it and ends
// the process with status 0.
struct EndProgram {};

// Thrown by a host that has no more input to give while the lesson waits.
struct InputExhausted {};

}  // namespace screen
