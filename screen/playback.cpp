#include "screen/playback.h"

#include <utility>

#include "screen/pacing.h"

namespace screen {

namespace {

bool IsEnter(Key key) { return key == Key::Byte(kKeyEnter); }

}  // namespace

Playback::Playback(std::unique_ptr<KeySource> keys, Moment start, PlaybackSpeed speed)
    : keys_(std::move(keys)), next_(keys_->Next()), since_(start), speed_(speed) {
  if (next_) pause_ = PauseBefore(previous_, previous_input_, *next_);
}

std::optional<Playback::Moment> Playback::due() const {
  if (!next_ || paused_at_) return std::nullopt;
  if (jumping_ || speed_.at_once()) return since_;
  return since_ + std::chrono::duration_cast<Moment>(pause_) / speed_.times();
}

bool Playback::ReachedPrompt(TextInput input) const {
  // The lesson opened a line input after a key outside one, or asked again
  // after the Enter that closed one (a refused angle): either way a new
  // prompt waits for the class to read it.
  return keys_in_step_ > 0 && input == TextInput::kOn &&
         (previous_input_ == TextInput::kOff || (previous_ && IsEnter(*previous_)));
}

std::optional<Key> Playback::Take(Moment now, TextInput input) {
  if (!next_ || paused_at_) return std::nullopt;
  // The step ends before the prompt's first key, so that the class reads
  // the prompt while the teacher speaks.
  if (stepping_ && ReachedPrompt(input)) {
    PauseAt(now);
    return std::nullopt;
  }
  if (now < *due()) return std::nullopt;
  const Key key = *next_;
  previous_ = key;
  previous_input_ = input;
  next_ = keys_->Next();
  since_ = now;
  ++keys_given_;
  if (next_) pause_ = PauseBefore(previous_, previous_input_, *next_);
  if (stepping_) {
    ++keys_in_step_;
    // An Enter outside a line input fixes the side just drawn: the step
    // ends with the side there to see.
    if (IsEnter(key) && input == TextInput::kOff) PauseAt(now);
  }
  return key;
}

void Playback::PauseAt(Moment now) {
  paused_at_ = now;
  stepping_ = false;
  keys_in_step_ = 0;
}

void Playback::Resume(Moment now) {
  // The pause before the next key goes on from where it stopped.
  since_ += now - *paused_at_;
  paused_at_.reset();
}

void Playback::TogglePause(Moment now) {
  if (jumping_ || done()) return;
  if (paused_at_) {
    Resume(now);
  } else {
    PauseAt(now);
  }
}

void Playback::Step(Moment now) {
  if (jumping_ || stepping_ || done()) return;
  if (paused_at_) Resume(now);
  stepping_ = true;
  keys_in_step_ = 0;
}

void Playback::Faster() {
  if (!jumping_) speed_ = speed_.Faster();
}

void Playback::JumpToEnd(Moment now) {
  if (done()) return;
  if (paused_at_) Resume(now);
  stepping_ = false;
  jumping_ = true;
}

PlaybackState Playback::state() const {
  if (done()) return PlaybackState::kDone;
  if (jumping_) return PlaybackState::kJumping;
  if (paused_at_) return PlaybackState::kPaused;
  if (stepping_) return PlaybackState::kStepping;
  return PlaybackState::kPlaying;
}

}  // namespace screen
