#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/runtime.h"

namespace lesson {
class Lesson;
}

namespace fuzz {

// The longest stretch of services that may pass without a key being taken.
// The closure pause makes the longest legitimate one: its first of 2000
// calls takes the next key into the queue and the other 1999 find it full,
// and the quit prompt adds one or two. Every other wait takes a key on its
// first call. Five times the pause leaves room for a longer pause or a few
// more waits while still catching a loop that never ends.
inline constexpr uint64_t kMaxCallsBetweenKeys = 10000;

// Checks what must hold on any screen and in any lesson state, whatever was
// typed; returns what is broken, or the empty string.
std::string BrokenInvariant(const screen::Runtime& runtime, const lesson::Lesson& lesson);

// How one run on fuzz bytes ended.
struct RunResult {
  enum class Stop { kEnded, kInputExhausted, kStepBound };
  Stop stop = Stop::kInputExhausted;
  uint64_t keys = 0;
  uint64_t longest_gap = 0;
  std::string broken_invariant;  // empty when everything held
};

// Runs a fresh lesson on a fresh runtime and host, typing the keys the bytes
// decode to, until the lesson ends or waits with no key left, and checks
// BrokenInvariant. With check_outputs it also looks at every output: each
// operation is traced as gaikaku-replay --trace would print it, and every
// trace line must be UTF-8; the picture is composed as the window and --png
// show it; and the text rows read as --text writes them must be UTF-8.
RunResult RunLessonOnBytes(const uint8_t* data, std::size_t size, bool check_outputs = true);

}  // namespace fuzz
