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
// Room for any number Int writes: a sign and ten digits.
inline constexpr std::size_t kIntChars = 11;

class KeptNumber;

// Writes the pieces of a trace line straight into memory that the caller
// has made room in: the recorder puts a line of numbers into the trace
// writer's buffer with it, with no copy and no check per piece. Each piece
// but the word starts with its space, and reads as the printf conversion
// named at TraceLine writes it.
class LineAt {
 public:
  explicit LineAt(char* out) : end_(out) {}

  LineAt& Word(std::string_view word) {
    std::memcpy(end_, word.data(), word.size());
    end_ += word.size();
    return *this;
  }
  // At most 1 + kIntChars characters.
  LineAt& Int(int value) {
    // One digit, as most colours and positions are, without a call.
    constexpr unsigned kDigitsBase = 10;
    if (unsigned(value) < kDigitsBase) {
      end_[0] = ' ';
      end_[1] = char('0' + value);
      end_ += 2;
      return *this;
    }
    end_ = WriteLongerInt(value, end_);
    return *this;
  }
  // At most 1 + kNumberChars characters.
  LineAt& Number(float value);
  // The same, from the text kept for the value the last time.
  inline LineAt& Number(float value, KeptNumber& kept);

  // Where the line written so far ends.
  char* end() const { return end_; }

 private:
  // Writes a space and the number from out, returning the end: a function
  // of its own rather than a member, so that no call is given the address
  // of the line and its end stays in a register from piece to piece.
  static char* WriteLongerInt(int value, char* out);

  char* end_;
};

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
  TraceLine& Int(int value) {
    return Piece(1 + kIntChars, [value](LineAt& at) { at.Int(value); });
  }
  // A space and the number, widened to double, as %.9g writes it.
  TraceLine& Number(float value) {
    return Piece(1 + kNumberChars, [value](LineAt& at) { at.Number(value); });
  }
  // The same, from the text kept for the value the last time (see
  // KeptNumber).
  TraceLine& Number(float value, KeptNumber& kept) {
    return Piece(1 + kNumberChars, [value, &kept](LineAt& at) { at.Number(value, kept); });
  }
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
  // A piece of at most n characters, written by write into a LineAt.
  template <typename Write>
  TraceLine& Piece(std::size_t n, Write write) {
    LineAt at(Room(n));
    write(at);
    size_ = std::size_t(at.end() - buffer_.get());
    return *this;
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
// for several presses, and the ring its radius for all of them. Values are
// told apart by their bits, so that 0 and -0 are two.
class KeptNumber {
 private:
  friend class LineAt;

  static uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  uint32_t bits_ = 0;     // the value printed last
  std::size_t size_ = 0;  // the characters of its text, 0 before the first
  char text_[kNumberChars];
};

LineAt& LineAt::Number(float value, KeptNumber& kept) {
  *end_ = ' ';
  char* const out = end_ + 1;
  const uint32_t bits = KeptNumber::Bits(value);
  // The whole array either way, whatever the length: a copy of a length
  // known here is a few moves rather than a call, cheap enough to make of
  // every new value too.
  if (kept.size_ != 0 && bits == kept.bits_) {
    std::memcpy(out, kept.text_, kNumberChars);
    end_ = out + kept.size_;
    return *this;
  }
  // Written where it goes, and kept from there.
  const std::size_t n = FormatG9(value, out);
  std::memcpy(kept.text_, out, kNumberChars);
  kept.bits_ = bits;
  kept.size_ = n;
  end_ = out + n;
  return *this;
}

// EscapedUtf8 of the text it was last asked for, kept for the next call: the
// lesson prints the same prompt after every key.
class EscapedUtf8Cache {
 public:
  const std::string& Of(const picture::Cp932String& text);
  // Whether Of(text) would give what the last call gave.
  bool Holds(const picture::Cp932String& text) const { return text == text_; }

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
