// libFuzzer entry for the key script reader: every input is a script, read
// three ways that must agree. Streamed from a string in whole blocks,
// streamed in small and odd-sized reads as a pipe may give them, and checked
// whole by Parse, it gives the same keys, or the same error at the same line
// and column; otherwise the run aborts with what differed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_input.h"
#include "io/key_script.h"
#include "screen/keys.h"

namespace fuzz {
namespace {

// A run such as up*1000000000 is a billion keys: only this many of a script
// are compared, and the error of one that gives more is not reached.
constexpr std::size_t kMaxComparedKeys = 1 << 16;

// The sizes of the reads, taken in turn: single bytes, odd pieces that split
// characters every which way, and reads a little short of or past a block.
constexpr std::size_t kReadSizes[] = {1, 3, 7, 64 * 1024 - 1, 2, 5, 4096 + 1, 1, 64 * 1024 + 3, 11};
constexpr std::size_t kReadSizeCount = sizeof kReadSizes / sizeof kReadSizes[0];

// The bytes of a string in reads of the sizes above, starting in the cycle
// where the caller says, so that inputs of different lengths split
// differently.
class PieceInput : public io::ByteInput {
 public:
  PieceInput(std::string bytes, std::size_t first_size) : bytes_(std::move(bytes)), next_size_(first_size) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string*) override {
    const std::size_t piece = kReadSizes[next_size_];
    next_size_ = (next_size_ + 1) % kReadSizeCount;
    const std::size_t n = std::min({size, piece, bytes_.size() - pos_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  std::size_t next_size_;
};

// What a script gave: its keys, whether there were more than were compared,
// and the error that ended it.
struct Outcome {
  std::vector<screen::Key> keys;
  bool cut = false;
  std::optional<io::ScriptError> error;
};

Outcome ReadKeys(io::KeyScript& script) {
  Outcome out;
  while (const std::optional<screen::Key> key = script.Next()) {
    if (out.keys.size() == kMaxComparedKeys) {
      out.cut = true;
      return out;
    }
    out.keys.push_back(*key);
  }
  out.error = script.error();
  return out;
}

std::string Describe(const std::optional<io::ScriptError>& error) {
  if (!error) return "no error";
  return std::string(error->kind == io::ScriptError::Kind::kRead ? "read error " : "") + std::to_string(error->line) +
         ":" + std::to_string(error->column) + ": " + error->message;
}

bool SameError(const std::optional<io::ScriptError>& a, const std::optional<io::ScriptError>& b) {
  if (!a || !b) return !a && !b;
  return a->kind == b->kind && a->line == b->line && a->column == b->column && a->message == b->message;
}

[[noreturn]] void Differ(const char* what, const Outcome& a, const char* a_name, const Outcome& b, const char* b_name) {
  std::fprintf(stderr, "script_fuzz: %s differ: %s gave %zu keys%s, %s; %s gave %zu keys%s, %s\n", what, a_name,
               a.keys.size(), a.cut ? " and more" : "", Describe(a.error).c_str(), b_name, b.keys.size(),
               b.cut ? " and more" : "", Describe(b.error).c_str());
  std::abort();
}

void Compare(const Outcome& a, const char* a_name, const Outcome& b, const char* b_name) {
  if (a.keys != b.keys || a.cut != b.cut) Differ("keys", a, a_name, b, b_name);
  if (!a.cut && !SameError(a.error, b.error)) Differ("errors", a, a_name, b, b_name);
}

// Reads the script the three ways and aborts unless they agree.
void CheckScript(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);

  io::KeyScript whole(std::make_unique<io::StringInput>(source));
  const Outcome streamed = ReadKeys(whole);

  io::KeyScript pieces(std::make_unique<PieceInput>(source, size % kReadSizeCount));
  Compare(streamed, "a string", ReadKeys(pieces), "small reads");

  io::ScriptError error;
  std::optional<io::KeyScript> parsed = io::KeyScript::Parse(source, &error);
  Outcome checked;
  if (parsed) {
    checked = ReadKeys(*parsed);
    // Parse counts the keys without typing them; the count must be theirs.
    if (!checked.cut && parsed->KeyCount() != checked.keys.size()) {
      std::fprintf(stderr, "script_fuzz: Parse counted %llu keys, the script gave %zu\n",
                   static_cast<unsigned long long>(parsed->KeyCount()), checked.keys.size());
      std::abort();
    }
    Compare(streamed, "a string", checked, "Parse");
  } else {
    checked.error = error;
    // A script Parse refuses gives its keys up to the error when streamed;
    // the error itself must be the one Parse found.
    if (!streamed.cut && !SameError(streamed.error, checked.error)) {
      Differ("errors", streamed, "a string", checked, "Parse");
    }
  }
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckScript(data, size);
  return 0;
}
