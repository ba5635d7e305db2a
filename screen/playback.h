#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "screen/host_port.h"
#include "screen/keys.h"

namespace screen {

// How fast a playback types its keys: the class pace (screen/pacing.h) sped
// up a whole number of times, or every key at once.
class PlaybackSpeed {
 public:
  // The fastest speed that still keeps the pauses, in times the class pace.
  static constexpr int kMaxTimes = 8;

  static constexpr PlaybackSpeed ClassPace() { return PlaybackSpeed(1); }
  static constexpr PlaybackSpeed AtOnce() { return PlaybackSpeed(kAtOnceTimes); }

  // Twice as fast up to kMaxTimes, then at once, then the class pace again.
  constexpr PlaybackSpeed Faster() const {
    if (at_once()) return ClassPace();
    return times_ >= kMaxTimes ? AtOnce() : PlaybackSpeed(times_ * 2);
  }

  constexpr bool at_once() const { return times_ == kAtOnceTimes; }
  // Times the class pace; meaningless at once.
  constexpr int times() const { return times_; }
  constexpr bool operator==(PlaybackSpeed other) const { return times_ == other.times_; }

 private:
  static constexpr int kAtOnceTimes = 0;
  constexpr explicit PlaybackSpeed(int times) : times_(times) {}
  int times_;
};

// What a playback is doing, as a host shows it.
enum class PlaybackState {
  kPlaying,   // the keys come at the speed chosen
  kStepping,  // they come up to the next fixed side or prompt, then pause
  kPaused,    // none comes until the teacher goes on
  kJumping,   // every key left comes at once, to the end
  kDone,      // every key has been given
};

// The teacher's control of a script played into the lesson, the one every
// host uses: the keys come at the class pace, and the teacher may pause,
// step a side at a time, go faster, or jump to the end. Whatever the teacher
// does, the keys given are exactly the script's, in its order: control only
// decides when each comes. (Stopping is the host's: it drops the playback
// and the lesson keeps the keys given so far.)
//
// It knows no clock: the host passes the time in, as a moment counted from
// any start it likes. It knows no lesson either: the host tells it, with
// each request, whether the lesson waits at a line input, which is all a
// step needs to find where it ends.
class Playback {
 public:
  using Moment = std::chrono::nanoseconds;

  // Starts playing keys at speed; the pause before the first counts from
  // start.
  Playback(std::unique_ptr<KeySource> keys, Moment start, PlaybackSpeed speed = PlaybackSpeed::ClassPace());

  // The next key once its pause is over by now, or nothing. Ask only while
  // the lesson waits for a key and has taken every key given before: input
  // is then the lesson's line input as the next key will find it (on at the
  // angle prompt). The next pause counts from the key given.
  std::optional<Key> Take(Moment now, TextInput input);

  // When the next key falls due: now at once, nothing while paused or done.
  std::optional<Moment> due() const;

  // Pauses, or goes on where it stopped; a step under way ends. Nothing
  // once jumping.
  void TogglePause(Moment now);
  // Plays on up to the next side fixed (the Enter that fixes it, given) or
  // the next prompt (the lesson waits at it), whichever comes first, at the
  // speed chosen, and pauses there. Nothing while already stepping, or once
  // jumping.
  void Step(Moment now);
  // The next speed (PlaybackSpeed::Faster); nothing once jumping.
  void Faster();
  // Every key left comes at once, paused or not, to the end.
  void JumpToEnd(Moment now);

  PlaybackState state() const;
  PlaybackSpeed speed() const { return speed_; }
  bool done() const { return !next_; }
  // The keys given so far.
  uint64_t keys_given() const { return keys_given_; }

 private:
  // Whether input shows that the lesson has come to a prompt since the
  // step began.
  bool ReachedPrompt(TextInput input) const;
  void PauseAt(Moment now);
  void Resume(Moment now);

  std::unique_ptr<KeySource> keys_;
  std::optional<Key> previous_;
  TextInput previous_input_ = TextInput::kOff;
  std::optional<Key> next_;
  Moment since_;  // when the pause before next_ began
  std::chrono::milliseconds pause_{0};
  std::optional<Moment> paused_at_;
  PlaybackSpeed speed_;
  bool stepping_ = false;
  uint64_t keys_in_step_ = 0;
  bool jumping_ = false;
  uint64_t keys_given_ = 0;
};

}  // namespace screen
