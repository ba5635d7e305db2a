#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp932.h"
#include "screen/keys.h"

namespace io {

// Where and why a key script could not be read.
struct ScriptError {
  int line = 0;
  int column = 0;
  std::string message;
};

// A parsed key script: runs of one key repeated, kept compressed so that
// "up*1000000" costs no more memory than "up".
class KeyScript : public screen::KeySource {
 public:
  struct Run {
    std::vector<screen::Key> keys;
    uint64_t count = 0;
  };

  // Reads a script: white-space separated tokens, '#' to the end of the line
  // a comment; enter up down left right esc space bs tab, "text" for each
  // character of a UTF-8 text, and *N directly after a token repeats it.
  static std::optional<KeyScript> Parse(std::string_view source, ScriptError* error);

  // A script of the given keys in order.
  static KeyScript FromKeys(const std::vector<screen::Key>& keys);

  // Whether any key is left.
  bool HasNext() const { return run_ < runs_.size(); }

  // The next key, or nothing once the script is used up.
  std::optional<screen::Key> Next() override;

  // How many keys there are in all.
  uint64_t KeyCount() const;

 private:
  void Add(std::vector<screen::Key> keys, uint64_t count);

  std::vector<Run> runs_;
  std::size_t run_ = 0;
  uint64_t repeats_done_ = 0;
  std::size_t key_in_run_ = 0;
};

}  // namespace io
