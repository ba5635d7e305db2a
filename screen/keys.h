#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "picture/cp932.h"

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
// to the lesson copies one word, never a string.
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

  constexpr bool empty() const { return size() == 0; }
  constexpr std::size_t size() const { return packed_ >> kSizeShift; }
  constexpr uint8_t operator[](std::size_t i) const { return uint8_t(packed_ >> (8 * i)); }
  // The code: the byte itself, or lead * 256 + trail.
  constexpr uint16_t code() const { return size() == 2 ? uint16_t((*this)[0] << 8 | (*this)[1]) : (*this)[0]; }
  // The key as the one-character text the lesson reads. Made byte by byte:
  // the lesson reads a key text on every press, and a copy of a length known
  // only at run time goes through memcpy.
  picture::Cp932String text() const {
    picture::Cp932String t;
    for (std::size_t i = 0; i < size(); ++i) t.PushByte((*this)[i]);
    return t;
  }

  friend constexpr bool operator==(Key a, Key b) { return a.packed_ == b.packed_; }

 private:
  static constexpr int kSizeShift = 16;

  constexpr Key(uint8_t first, uint8_t second, uint8_t size)
      : packed_(uint32_t(first) | uint32_t(second) << 8 | uint32_t(size) << kSizeShift) {}

  // The first byte in the lowest eight bits, the second byte above it, the
  // length above both. One word rather than three bytes: a key is copied
  // and compared whole, and its parts are never stored one by one only to
  // be read back as a word, which stalls the processor.
  uint32_t packed_ = 0;
};

// The key text of a one-byte key.
inline picture::Cp932String KeyText(uint8_t code) { return picture::Cp932String(std::string(1, char(code))); }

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
    {kKeyEnter, "enter", TraceName::kWord}, {kKeyUp, "up", TraceName::kWord},
    {kKeyDown, "down", TraceName::kWord},   {kKeyLeft, "left", TraceName::kWord},
    {kKeyRight, "right", TraceName::kWord}, {kKeyEscape, "esc", TraceName::kWord},
    {' ', "space", TraceName::kCharacter},  {kKeyBackspace, "bs", TraceName::kWord},
    {kKeyTab, "tab", TraceName::kWord},
};

// The entry of kKeyWords for a key, or null when it has none.
const KeyWord* WordOfKey(const picture::Cp932String& key);

// The name the trace uses for a key: "up", "enter", ... for control keys, else
// the character in double quotes (UTF-8).
std::string KeyName(const picture::Cp932String& key);

// The key that typing a character gives, the one rule of every host and of
// the key scripts' texts: the character's code page 932 code, or nothing for
// a control character (C0, DEL or C1: the keys that control come by their
// own codes, never as typing) and for a character that code page 932 has no
// code for, which cannot reach the lesson.
std::optional<Key> TypedKey(char32_t character);

// Gives keys one at a time, as a student would type them, so that a source of
// a million keys never needs to hold them all at once.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, or nothing once the source is used up.
  virtual std::optional<Key> Next() = 0;
};

}  // namespace screen
