/*
 * Runs a screen::Playback on the window's steady clock, passing it each time as a duration since
 * the clock's epoch.
 */
#include "hosts/window/player.h"

#include <utility>

namespace window {

Player::Player(std::unique_ptr<screen::KeySource> keys, Clock::time_point start)
    : playback_(std::move(keys), Since(start)) {}

// The moment already counts from the clock's epoch, so it converts back without the start time.
std::optional<Player::Clock::time_point> Player::due() const {
  const std::optional<screen::Playback::Moment> when = playback_.due();
  if (!when) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(*when));
}

std::optional<screen::Key> Player::Take(Clock::time_point now, screen::TextInput input) {
  return playback_.Take(Since(now), input);
}

}  // namespace window
