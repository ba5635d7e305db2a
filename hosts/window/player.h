#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "screen/host_port.h"
#include "screen/keys.h"
#include "screen/playback.h"

namespace window {

// Plays the keys of a script into the lesson under the teacher's control
// (screen/playback.h) on the window's clock; once every key is typed the
// lesson goes on live.
class Player {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts playing keys; the pause before the first one counts from start.
  Player(std::unique_ptr<screen::KeySource> keys, Clock::time_point start);

  // The next key once its pause is over by now, or nothing; input says
  // whether the lesson, waiting for it, takes it into a line input. The
  // host asks only when the lesson waits and has taken every key given
  // before, so that a busy lesson never gets a backlog and a step sees
  // where the lesson stands.
  std::optional<screen::Key> Take(Clock::time_point now, screen::TextInput input);

  // When the next key falls due; nothing while paused or once every key has
  // been given.
  std::optional<Clock::time_point> due() const;

  // The teacher's controls (screen::Playback).
  void TogglePause(Clock::time_point now) { playback_.TogglePause(Since(now)); }
  void Step(Clock::time_point now) { playback_.Step(Since(now)); }
  void Faster() { playback_.Faster(); }
  void JumpToEnd(Clock::time_point now) { playback_.JumpToEnd(Since(now)); }

  screen::PlaybackState state() const { return playback_.state(); }
  screen::PlaybackSpeed speed() const { return playback_.speed(); }
  // Every key has been given.
  bool done() const { return playback_.done(); }

 private:
  static screen::Playback::Moment Since(Clock::time_point t) {
    return std::chrono::duration_cast<screen::Playback::Moment>(t.time_since_epoch());
  }

  screen::Playback playback_;
};

}  // namespace window
