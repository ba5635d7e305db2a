#include "screen/pacing.h"

namespace screen {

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

bool IsStep(Key key) { return key == Key::Byte(kKeyUp) || key == Key::Byte(kKeyDown); }
bool IsEnter(Key key) { return key == Key::Byte(kKeyEnter); }

}  // namespace

milliseconds PauseBefore(std::optional<Key> previous, TextInput previous_input, Key next) {
  if (!previous) return kBeforeFirstKey;
  if (IsEnter(*previous)) return kAfterEnter;
  if (previous_input == TextInput::kOff && !IsStep(*previous)) return kAfterScreenKey;
  if (IsEnter(next)) return kBeforeEnter;
  if (IsStep(*previous) && IsStep(next)) return kBetweenSteps;
  if (!IsStep(*previous) && !IsStep(next)) return kBetweenCharacters;
  return kOtherwise;
}

}  // namespace screen
