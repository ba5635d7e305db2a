#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/cp932.h"

namespace screen {

// Key codes as the lesson reads them: one-character key texts.
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeyRight = 28;
inline constexpr uint8_t kKeyLeft = 29;
inline constexpr uint8_t kKeyUp = 30;
inline constexpr uint8_t kKeyDown = 31;

// One key as the lesson receives it: a one-byte code, or the two bytes of a
// code page 932 character. A plain value, so that handing a key from a host
// to the lesson copies two bytes and a length, never a string.
class Key {
 public:
  // No key.
  constexpr Key() = default;

  // The key of one byte.
  static constexpr Key Byte(uint8_t b) { return Key(b, 0, 1); }
  // The key of a two-byte character, lead byte first.
  static constexpr Key Pair(uint8_t lead, uint8_t trail) { return Key(lead, trail, 2); }
  // The key of a code: one byte below 0x100, else lead * 256 + trail.
  static constexpr Key FromCode(uint16_t code) {
    return code < 0x100 ? Byte(uint8_t(code)) : Pair(uint8_t(code >> 8), uint8_t(code & 0xFF));
  }

  constexpr bool empty() const { return size_ == 0; }
  constexpr std::size_t size() const { return size_; }
  constexpr uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  // The code: the byte itself, or lead * 256 + trail.
  constexpr uint16_t code() const { return size_ == 2 ? uint16_t(bytes_[0] << 8 | bytes_[1]) : bytes_[0]; }
  // The key as the one-character text the lesson reads.
  Cp932String text() const { return Cp932String(std::string(reinterpret_cast<const char*>(bytes_), size_)); }

  friend constexpr bool operator==(Key a, Key b) {
    return a.size_ == b.size_ && a.bytes_[0] == b.bytes_[0] && a.bytes_[1] == b.bytes_[1];
  }

 private:
  constexpr Key(uint8_t first, uint8_t second, uint8_t size) : bytes_{first, second}, size_(size) {}

  uint8_t bytes_[2] = {0, 0};
  uint8_t size_ = 0;
};

// The key text of a one-byte key.
inline Cp932String KeyText(uint8_t code) { return Cp932String(std::string(1, char(code))); }

// How the trace shows a key that has a word of its own in key scripts.
enum class TraceName {
  kWord,       // by that word
  kCharacter,  // as the character in double quotes, like any other
};

// A one-byte key with a word of its own: the one table of key names, read by
// the key scripts, the trace and whatever writes scripts.
struct KeyWord {
  uint8_t code;
  std::string_view word;
  TraceName trace;
};

inline constexpr KeyWord kKeyWords[] = {
    {kKeyEnter, "enter", TraceName::kWord},  {kKeyUp, "up", TraceName::kWord},
    {kKeyDown, "down", TraceName::kWord},    {kKeyLeft, "left", TraceName::kWord},
    {kKeyRight, "right", TraceName::kWord},  {kKeyEscape, "esc", TraceName::kWord},
    {' ', "space", TraceName::kCharacter},   {kKeyBackspace, "bs", TraceName::kWord},
    {kKeyTab, "tab", TraceName::kWord},
};

// The entry of kKeyWords for a key, or null when it has none.
const KeyWord* WordOfKey(const Cp932String& key);

// The name the trace uses for a key: "up", "enter", ... for control keys, else
// the character in double quotes (UTF-8).
std::string KeyName(const Cp932String& key);

// Gives keys one at a time, as a student would type them, so that a source of
// a million keys never needs to hold them all at once.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, or nothing once the source is used up.
  virtual std::optional<Key> Next() = 0;
};

}  // namespace screen
