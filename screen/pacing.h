#pragma once

#include <chrono>
#include <optional>

#include "screen/host_port.h"
#include "screen/keys.h"

namespace screen {

// How long a class watches the screen before the next key of a played script
// is typed, at the pace of a lesson shown on a projector: the instruction
// screen is read before the first key, and a new screen after a key that
// answered the lesson outside a line (the instruction screen's key, a new
// attempt's); every prompt and every fixed vertex is looked at after Enter,
// the typed number and the finished side before Enter; a side is drawn
// steadily press by press, and a number is typed a character at a time.
// previous is the key typed before (none for the first), typed into a line
// input or not as previous_input says. Every host that plays keys asks here,
// so that a script plays alike in the window and on the page.
std::chrono::milliseconds PauseBefore(std::optional<Key> previous, TextInput previous_input, Key next);

}  // namespace screen
