#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct SDL_Thread;

namespace window {

// The beep: a short tone played by a thread of its own. The sound system is
// started for each run of beeps and shut down again once they have sounded,
// so that a program that makes no sound keeps no sound device open, and none
// of the wake-ups a running device costs many times a second. Starting it
// can take a while; the lesson never waits for that.
class Beeper {
 public:
  Beeper();
  // Lets a beep that is sounding finish, then shuts the sound down.
  ~Beeper();
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  // Asks for a beep and returns at once. Nothing sounds where there is no
  // sound device.
  void Beep();

 private:
  void Run();
  // Starts the sound system and opens a device; false when there is none.
  bool Open();
  void Close();
  // Queues the tone, unless one already queued has not got halfway yet:
  // beeps asked for faster than they sound join into one run of tones.
  void Queue();

  std::vector<int16_t> tone_;
  uint32_t device_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  int requested_ = 0;         // beeps asked for and not yet queued
  bool stopping_ = false;     // the destructor waits for the thread
  bool unavailable_ = false;  // no sound device: later beeps are not tried
  // An SDL thread rather than a std::thread: what SDL keeps for a thread
  // (its error text) is freed only when one of its own ends.
  SDL_Thread* thread_ = nullptr;
};

}  // namespace window
