/*
 * Keeps one key read ahead, because the pause before a key depends on that key, the one before it
 * and the input mode that one was taken in.
 */
#include "hosts/window/player.h"

#include <utility>

#include "screen/pacing.h"

namespace window {

using screen::Key;
using screen::PauseBefore;

// keys_ is declared before next_, so it already owns the source when the first key is read.
Player::Player(std::unique_ptr<screen::KeySource> keys, Clock::time_point start)
    : keys_(std::move(keys)), next_(keys_->Next()), since_(start) {
  if (next_) pause_ = PauseBefore(previous_, previous_input_, *next_);
}

std::optional<Player::Clock::time_point> Player::due() const {
  if (!next_ || paused_at_) return std::nullopt;
  // At speed 4 a pause of 1000 ms ends 250 ms after since_; changing speed rescales the whole
  // pause, including the part already waited.
  return since_ + pause_ / speed_;
}

std::optional<Key> Player::Take(Clock::time_point now, screen::TextInput input) {
  const std::optional<Clock::time_point> when = due();
  // A due time implies that next_ holds a key.
  if (!when || now < *when) return std::nullopt;
  const Key key = *next_;
  previous_ = key;
  previous_input_ = input;
  next_ = keys_->Next();
  since_ = now;
  if (next_) pause_ = PauseBefore(previous_, previous_input_, *next_);
  return key;
}

void Player::TogglePause(Clock::time_point now) {
  if (paused_at_) {
    // The pause goes on from where it stopped.
    since_ += now - *paused_at_;
    paused_at_.reset();
  } else {
    paused_at_ = now;
  }
}

void Player::Faster() { speed_ = speed_ >= kMaxSpeed ? 1 : speed_ * 2; }

}  // namespace window
