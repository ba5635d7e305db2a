#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "screen/cp932.h"
#include "screen/host.h"

namespace lesson {
class Lesson;
}

namespace fuzz {

// Gives keys one at a time, as a student would type them, so that a source of
// a million keys never holds them all at once.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, or nothing once the source is used up.
  virtual std::optional<screen::Cp932String> Next() = 0;
};

// Turns arbitrary bytes into keys. Each byte is an operation; some take the
// bytes after them as operands:
//   0x00-0x0F  enter up down left right esc bs tab space - . e, and the
//              full-width minus, long vowel mark, point and plus
//   0x10-0x19  the full-width digits ０ to ９
//   0x1A       repeat: the next two bytes (little-endian) + 1 times the key
//              of the operation after them, so that long arrow runs take
//              three bytes; a repeat inside a repeat repeats the up arrow
//   0x1B       one raw byte: the next byte as a one-byte key, whatever it is
//   0x1C       one raw pair: the next two bytes as a two-byte key
//   0x1D       a number: the decimal digits of the next byte, then enter
//   0x1E, 0x1F up, down (arrows are most of what a student types)
//   0x20-0x7F  that ASCII character
//   0x80-0xFF  a two-byte key of this byte and the next one when this is a
//              lead byte, else this byte alone
// An operation cut short by the end of the bytes gives nothing. At most
// kMaxKeys keys come out, which bounds the time of one run.
class ByteKeyStream : public KeySource {
 public:
  static constexpr uint8_t kRepeat = 0x1A;
  static constexpr uint8_t kRawByte = 0x1B;
  static constexpr uint8_t kRawPair = 0x1C;
  static constexpr uint8_t kNumber = 0x1D;
  static constexpr uint64_t kMaxKeys = uint64_t(1) << 14;

  ByteKeyStream(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next decoded key, or nothing at the end of the bytes or past kMaxKeys.
  std::optional<screen::Cp932String> Next() override;

 private:
  // Decodes the key of one operation other than a repeat into pending_.
  void DecodeOperation(bool inside_repeat);
  bool Take(uint8_t& byte);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  uint64_t given_ = 0;
  std::deque<screen::Cp932String> pending_;
  screen::Cp932String repeat_key_;
  uint64_t repeat_left_ = 0;
};

// A key script for gaikaku-replay that types what the bytes decode to, repeats
// folded into KEY*N. Keys that a script cannot type (control bytes, broken
// pairs) are left out and marked with a comment in their place.
std::string KeyScriptFromBytes(const uint8_t* data, std::size_t size);

// Thrown by FeedHost when the core services events too often without taking a
// key: a loop that does unbounded work for one key.
struct StepBoundExceeded {
  uint64_t calls = 0;
};

// A host like HeadlessHost that takes its keys from a KeySource, and that
// counts how many times the core services events between two keys.
class FeedHost : public screen::Host {
 public:
  // The longest stretch of ServiceEvents calls that may pass without a key
  // being taken. The closure pause makes the longest legitimate one: its first
  // of 2000 calls takes the next key into the queue and the other 1999 find
  // the queue full, and the quit prompt adds one or two. Every other wait takes
  // a key on its first call. Five times the pause leaves room for a longer
  // pause or a few more waits while still catching a loop that never ends.
  static constexpr uint64_t kMaxCallsBetweenKeys = 10000;

  explicit FeedHost(KeySource& source, uint64_t max_calls_between_keys = kMaxCallsBetweenKeys)
      : source_(source), max_calls_between_keys_(max_calls_between_keys) {}

  // Hands over one key when the queue is empty; throws InputExhausted when the
  // lesson waits and the source is used up, StepBoundExceeded past the bound.
  void ServiceEvents(screen::Runtime& runtime, screen::WaitMode mode) override;
  void Beep() override { ++beeps_; }

  uint64_t keys_given() const { return keys_given_; }
  uint64_t calls() const { return calls_; }
  // The most calls that ever passed between two keys (or after the last).
  uint64_t longest_gap() const { return longest_gap_; }
  uint64_t beeps() const { return beeps_; }

 private:
  KeySource& source_;
  uint64_t max_calls_between_keys_;
  bool used_up_ = false;
  uint64_t keys_given_ = 0;
  uint64_t calls_ = 0;
  uint64_t calls_since_key_ = 0;
  uint64_t longest_gap_ = 0;
  uint64_t beeps_ = 0;
};

// Checks what must hold on any screen and in any lesson state, whatever was
// typed; returns what is broken, or the empty string.
std::string BrokenInvariant(const screen::Runtime& runtime, const lesson::Lesson& lesson);

// How one run on fuzz bytes ended.
struct RunResult {
  enum class Stop { kEnded, kInputExhausted, kStepBound };
  Stop stop = Stop::kInputExhausted;
  uint64_t keys = 0;
  uint64_t calls = 0;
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
