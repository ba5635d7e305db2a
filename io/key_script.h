#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_input.h"
#include "screen/keys.h"

namespace io {

// Where and why a key script could not be read. Lines and columns count from
// 1 (columns in characters) and stop at the largest int.
struct ScriptError {
  enum class Kind {
    kSyntax,  // the text is not a key script there
    kRead,    // the bytes could not be read; line and column say how far it got
  };
  Kind kind = Kind::kSyntax;
  int line = 0;
  int column = 0;
  std::string message;
};

// The keys of a key script, read from its text as the lesson asks for them:
// a script of any length, piped or from a file, needs memory for one block of
// input and one token, and a run (up*1000000000) is counted down, never
// spelled out.
//
// The syntax: white-space separated tokens, '#' to the end of the line a
// comment; the words of screen::kKeyWords (enter up down left right esc space
// bs tab); "text" types each character of a UTF-8 text (\" and \\ inside);
// KEY*N directly after a token types it N times. A UTF-8 byte order mark may
// open the text. A NUL byte anywhere means the input is not a script.
class KeyScript : public screen::KeySource {
 public:
  // The largest N of KEY*N.
  static constexpr uint64_t kMaxRepeat = 1'000'000'000;
  // The most characters of one "text" token.
  static constexpr std::size_t kMaxTextKeys = 4096;

  // A script that reads its text from input as keys are asked for. An error
  // met on the way ends the keys; error() then says what it was.
  explicit KeyScript(std::unique_ptr<ByteInput> input);

  // Reads and checks the whole of a script held in memory: the script, or
  // nothing with the first error in *error.
  static std::optional<KeyScript> Parse(std::string_view source, ScriptError* error);

  // A script of the given keys in order, whatever they are.
  static KeyScript FromKeys(const std::vector<screen::Key>& keys);

  KeyScript(KeyScript&&) noexcept;
  KeyScript& operator=(KeyScript&&) noexcept;
  ~KeyScript() override;

  // The next key, or nothing once the script is used up or an error is met.
  // Within a run of one key (up*1000000) it is a count going down.
  std::optional<screen::Key> Next() final {
    if (same_keys_left_ != 0) {
      --same_keys_left_;
      return same_key_;  // copied whole, never put together piece by piece
    }
    return NextFromRuns();
  }

  // The error that ended the keys before the end of the script, if one did.
  const std::optional<ScriptError>& error() const;

  // How many keys a script made by Parse or FromKeys gives in all.
  uint64_t KeyCount() const { return key_count_; }

  // A token and how often it is typed; what the text says, run by run.
  struct Run {
    std::vector<screen::Key> keys;
    uint64_t count = 0;
  };
  // Where runs come from: the text of a script, or a list.
  class Runs;

 private:
  explicit KeyScript(std::unique_ptr<Runs> runs);

  // Next past the end of a run of one key: the keys of runs of several, and
  // the start of each new run.
  std::optional<screen::Key> NextFromRuns();

  std::unique_ptr<Runs> runs_;
  Run run_;
  // While a run of one key is being typed: that key and how many more of it
  // come before the run is over. The key is kept as the very value Next
  // returns: one made afresh on every call is stored in two pieces and read
  // back as one word, which stalls the processor.
  std::optional<screen::Key> same_key_;
  uint64_t same_keys_left_ = 0;
  uint64_t repeats_done_ = 0;
  std::size_t key_in_run_ = 0;
  uint64_t key_count_ = 0;
};

}  // namespace io
