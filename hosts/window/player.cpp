#include "hosts/window/player.h"

#include <utility>

namespace window {

using screen::Key;

namespace {

using std::chrono::milliseconds;

// The instruction screen: long enough to read its four lines aloud.
constexpr milliseconds kBeforeFirstKey{4000};
// A new screen: the question after the instruction screen, the instruction
// screen of a new attempt.
constexpr milliseconds kAfterScreenKey{3000};
// A new prompt, or the vertex just fixed and its report line.
constexpr milliseconds kAfterEnter{1500};
// The finished side, or the typed number, before Enter takes it.
constexpr milliseconds kBeforeEnter{800};
// One press of a side after another: fifty presses in two and a half seconds.
constexpr milliseconds kBetweenSteps{50};
// A character of a number after another, as a teacher types it.
constexpr milliseconds kBetweenCharacters{300};
// Anything else: the first press of a side after its angle, a key at the
// quit prompt.
constexpr milliseconds kOtherwise{600};

bool IsStep(Key key) { return key == Key::Byte(screen::kKeyUp) || key == Key::Byte(screen::kKeyDown); }
bool IsEnter(Key key) { return key == Key::Byte(screen::kKeyEnter); }

}  // namespace

milliseconds PauseBefore(std::optional<Key> previous, screen::TextInput previous_input, Key next) {
  if (!previous) return kBeforeFirstKey;
  if (IsEnter(*previous)) return kAfterEnter;
  if (previous_input == screen::TextInput::kOff && !IsStep(*previous)) return kAfterScreenKey;
  if (IsEnter(next)) return kBeforeEnter;
  if (IsStep(*previous) && IsStep(next)) return kBetweenSteps;
  if (!IsStep(*previous) && !IsStep(next)) return kBetweenCharacters;
  return kOtherwise;
}

Player::Player(std::unique_ptr<screen::KeySource> keys, Clock::time_point start)
    : keys_(std::move(keys)), next_(keys_->Next()), since_(start) {
  if (next_) pause_ = PauseBefore(previous_, previous_input_, *next_);
}

std::optional<Player::Clock::time_point> Player::due() const {
  if (!next_ || paused_at_) return std::nullopt;
  return since_ + pause_ / speed_;
}

std::optional<Key> Player::Take(Clock::time_point now, screen::TextInput input) {
  const std::optional<Clock::time_point> when = due();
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
