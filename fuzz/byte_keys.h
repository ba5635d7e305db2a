#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "screen/keys.h"

namespace fuzz {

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
class ByteKeyStream : public screen::KeySource {
 public:
  static constexpr uint8_t kRepeat = 0x1A;
  static constexpr uint8_t kRawByte = 0x1B;
  static constexpr uint8_t kRawPair = 0x1C;
  static constexpr uint8_t kNumber = 0x1D;
  static constexpr uint64_t kMaxKeys = uint64_t(1) << 14;

  ByteKeyStream(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next decoded key, or nothing at the end of the bytes or past kMaxKeys.
  std::optional<screen::Key> Next() override;

 private:
  // Decodes the key of one operation other than a repeat into pending_.
  void DecodeOperation(bool inside_repeat);
  bool Take(uint8_t& byte);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  uint64_t given_ = 0;
  std::deque<screen::Key> pending_;
  screen::Key repeat_key_;
  uint64_t repeat_left_ = 0;
};

// A key script for gaikaku-replay that types what the bytes decode to, repeats
// folded into KEY*N. Keys that a script cannot type (control bytes, broken
// pairs) are left out and marked with a comment in their place.
std::string KeyScriptFromBytes(const uint8_t* data, std::size_t size);

}  // namespace fuzz
