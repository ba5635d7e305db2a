#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "picture/cp932.h"

namespace screen {

// Room for any number FormatG9 writes.
inline constexpr std::size_t kNumberChars = 32;

class KeptNumber;

// One line of the trace, put together piece by piece without printf: with a
// trace on, the runtime writes a line for every operation, several for each
// key. The pieces read exactly as the printf conversions named below would
// write them. The line is kept in a buffer of its own, which grows but never
// shrinks, so that putting a line together allocates nothing once it has
// room.
class TraceLine {
 public:
  TraceLine() { Grow(kFirstCapacity); }

  // Starts a new line with the operation's word.
  TraceLine& Start(std::string_view word) {
    size_ = 0;
    Put(word);
    return *this;
  }
  // A space and the number as %d writes it.
  TraceLine& Int(int value);
  // A space and the number, widened to double, as %.9g writes it.
  TraceLine& Number(float value);
  // The same, from the text kept for the value the last time (see
  // KeptNumber).
  inline TraceLine& Number(float value, KeptNumber& kept);
  // A space and the text as %s writes it: up to a NUL byte, if it holds one.
  TraceLine& Text(std::string_view text);
  // A space and the escaped text (see EscapedUtf8) in double quotes, as %s
  // writes the quoted string: up to a NUL byte, if it holds one.
  TraceLine& Quoted(std::string_view escaped);

  std::string_view view() const { return {buffer_.get(), size_}; }

 private:
  static constexpr std::size_t kFirstCapacity = 256;

  // Room for n more characters after the line; returns where they go.
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) Grow(size_ + n);
    return buffer_.get() + size_;
  }
  void Put(std::string_view text) {
    // An empty view may have no data at all, which memcpy must not be given.
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void Put(char c) {
    *Room(1) = c;
    ++size_;
  }
  // Makes room for at least capacity characters, keeping the line.
  void Grow(std::size_t capacity);

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes the float, widened to double, as printf's %.9g writes it (nine
// significant digits, correctly rounded, halves to even), and returns the
// number of characters. Worked out in integers: printf and std::to_chars
// with a precision both cost several times more, and the trace writes three
// numbers for every key.
std::size_t FormatG9(float value, char* out);

// The text as UTF-8 with '"' and '\' escaped by a backslash, ready to be
// quoted in a trace line. Escaping keeps to one character at a time, so the
// escaped pieces of an output join up to the escaped whole.
std::string EscapedUtf8(const picture::Cp932String& text);

// FormatG9 of the float a trace printed last in one place, kept for the
// next line: a side stretched along an axis keeps one of its coordinates
// from press to press. A value is kept once it comes a second time in a
// row; the text of one that changes on every press is never copied. Values
// are told apart by their bits, so that 0 and -0 are two.
class KeptNumber {
 private:
  friend class TraceLine;

  static uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  uint32_t bits_ = 0;     // the value printed last
  bool seen_ = false;     // whether bits_ holds one yet
  std::size_t size_ = 0;  // the characters of its text kept, 0 for none
  char text_[kNumberChars];
};

TraceLine& TraceLine::Number(float value, KeptNumber& kept) {
  char* out = Room(1 + kNumberChars);
  *out = ' ';
  const uint32_t bits = KeptNumber::Bits(value);
  if (kept.size_ != 0 && bits == kept.bits_) {
    // The whole array, whatever the length: a copy of a length known here
    // is a few moves rather than a call.
    std::memcpy(out + 1, kept.text_, kNumberChars);
    size_ += 1 + kept.size_;
    return *this;
  }
  // Written where it goes; kept from there when the value came last time too.
  const std::size_t n = FormatG9(value, out + 1);
  if (kept.seen_ && bits == kept.bits_) {
    std::memcpy(kept.text_, out + 1, n);
    kept.size_ = n;
  } else {
    kept.bits_ = bits;
    kept.seen_ = true;
    kept.size_ = 0;
  }
  size_ += 1 + n;
  return *this;
}

// EscapedUtf8 of the text it was last asked for, kept for the next call: the
// lesson prints the same prompt after every key.
class EscapedUtf8Cache {
 public:
  const std::string& Of(const picture::Cp932String& text);

  // What the last call returned.
  const std::string& escaped() const { return escaped_; }
  // Goes up whenever the kept text changes: a caller that keeps something
  // made from escaped() knows by it whether that is still what it was.
  uint64_t version() const { return version_; }

 private:
  // The empty text escapes to the empty string, so the two start in step.
  picture::Cp932String text_;
  std::string escaped_;
  uint64_t version_ = 0;
};

}  // namespace screen
