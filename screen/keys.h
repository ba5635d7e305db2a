#pragma once

#include <cstddef>
#include <deque>
#include <string>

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

// The key text of a one-byte key.
inline Cp932String KeyText(uint8_t code) { return Cp932String(std::string(1, char(code))); }

// The name the trace and the key scripts use for a key: "up", "enter", ... for
// control keys, else the character in double quotes (UTF-8).
std::string KeyName(const Cp932String& key);

// First in, first out: the hosts push, the lesson and the line input take.
class KeyQueue {
 public:
  // Queues a key; an empty text is no key and is dropped.
  void Push(Cp932String key) {
    if (!key.empty()) keys_.push_back(std::move(key));
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // Takes the oldest key; a caller checks empty() first.
  Cp932String Pop() {
    Cp932String k = std::move(keys_.front());
    keys_.pop_front();
    return k;
  }
  void Clear() { keys_.clear(); }

 private:
  std::deque<Cp932String> keys_;
};

}  // namespace screen
