#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "screen/host_port.h"
#include "screen/keys.h"

namespace window {

// Plays the keys of a script into the lesson at the class pace
// (screen/pacing.h), with a pause and a choice of speeds; once every key is
// typed the lesson goes on live.
class Player {
 public:
  using Clock = std::chrono::steady_clock;

  // The fastest speed, in times the class pace.
  static constexpr int kMaxSpeed = 8;

  // Starts playing keys; the pause before the first one counts from start.
  Player(std::unique_ptr<screen::KeySource> keys, Clock::time_point start);

  // The next key once its pause is over by now, or nothing; input says
  // whether the lesson takes it into a line input. The host asks only when
  // the lesson has taken every key given before, so that a busy lesson never
  // gets a backlog; the next pause counts from this key.
  std::optional<screen::Key> Take(Clock::time_point now, screen::TextInput input);

  // When the next key falls due; nothing while paused or once every key has
  // been given.
  std::optional<Clock::time_point> due() const;

  // Stops the clock, or starts it again where it stopped.
  void TogglePause(Clock::time_point now);
  // Twice the speed, up to kMaxSpeed; after that, the class pace again.
  void Faster();

  bool paused() const { return paused_at_.has_value(); }
  int speed() const { return speed_; }
  // Every key has been given.
  bool done() const { return !next_; }

 private:
  std::unique_ptr<screen::KeySource> keys_;
  std::optional<screen::Key> previous_;
  screen::TextInput previous_input_ = screen::TextInput::kOff;
  std::optional<screen::Key> next_;
  Clock::time_point since_;  // when the pause before next_ began
  std::chrono::milliseconds pause_{0};
  std::optional<Clock::time_point> paused_at_;
  int speed_ = 1;
};

}  // namespace window
