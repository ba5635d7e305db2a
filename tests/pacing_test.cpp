// The class pace of a played script, the same in every host that plays one.

#include "screen/pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace screen {
namespace {

using std::chrono::milliseconds;

constexpr Key kUp = Key::Byte(kKeyUp);
constexpr Key kDown = Key::Byte(kKeyDown);
constexpr Key kEnter = Key::Byte(kKeyEnter);
constexpr Key kSpace = Key::Byte(' ');
constexpr Key kNine = Key::Byte('9');
constexpr Key kZero = Key::Byte('0');

TEST(Pacing, GivesTheClassTimeWhereTheScreenChanges) {
  struct Case {
    const char* what;
    // Empty when no key has been played yet.
    std::optional<Key> previous;
    // Tells apart rows with the same two keys: 'x' and then up waits 3000 ms with text input off,
    // but 600 ms with it on.
    TextInput previous_input;
    Key next;
    milliseconds expected;
  };
  // The next key alone does not settle the pause. Up is expected after 1500 ms following Enter, 50
  // ms following another up, and 3000 or 600 ms following a stray 'x', so a change to one rule has
  // to be checked against the other rows that share its key.
  const Case cases[] = {
      {"the instruction screen is read first", std::nullopt, TextInput::kOff, kSpace, milliseconds(4000)},
      {"the question after the instruction screen", kSpace, TextInput::kOff, kNine, milliseconds(3000)},
      {"a new attempt's instruction screen", kNine, TextInput::kOff, kSpace, milliseconds(3000)},
      {"a number typed a character at a time", kNine, TextInput::kOn, kZero, milliseconds(300)},
      {"the typed number before Enter", kZero, TextInput::kOn, kEnter, milliseconds(800)},
      {"the new side after its angle", kEnter, TextInput::kOn, kUp, milliseconds(1500)},
      {"a side drawn press by press", kUp, TextInput::kOff, kUp, milliseconds(50)},
      {"shortening as steadily", kUp, TextInput::kOff, kDown, milliseconds(50)},
      {"the finished side before Enter", kUp, TextInput::kOff, kEnter, milliseconds(800)},
      {"the fixed vertex before the next angle", kEnter, TextInput::kOff, kNine, milliseconds(1500)},
      {"a stray key in a side, then a press", Key::Byte('x'), TextInput::kOff, kUp, milliseconds(3000)},
      {"a press after a refused character", Key::Byte('x'), TextInput::kOn, kUp, milliseconds(600)},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row by its
  // description.
  for (const Case& c : cases) EXPECT_EQ(PauseBefore(c.previous, c.previous_input, c.next), c.expected) << c.what;
}

}  // namespace
}  // namespace screen
