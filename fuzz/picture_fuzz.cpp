// libFuzzer entry for the reader of the files a teacher collects: the bytes
// of a saved picture (its PNG chunks, the keys chunk and the key script in
// it) or of a key script, read as the class table reads them, and the
// lesson run on the keys found. Crashes and reads out of bounds come from
// the sanitizers; this entry adds the faults that would not crash: a file
// refused without its one line of Japanese, and a reader that holds more
// memory than the file's size accounts for.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "class_table/class_summary.h"
#include "io/keys_file.h"
#include "picture/cp932.h"

namespace {

// What the program holds on the heap while the reader runs: counted only
// then, through the sanitizer allocator's hooks, which see every allocation
// (operator new included) with its size.
bool counting = false;
std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

void OnAllocate(const volatile void*, std::size_t size) {
  if (!counting) return;
  live_bytes += size;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
}

void OnFree(const volatile void* p) {
  if (!counting || p == nullptr) return;
  const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
  live_bytes = size > live_bytes ? 0 : live_bytes - size;
}

// A key script holds each of its tokens as a run of keys; the densest
// texts ("up" or "a" tokens one space apart, long quoted texts) were
// measured at some three bytes held for every byte read. The bound is that
// with room to spare, plus the fixed cost of a read: some 130 KiB were
// measured for the smallest picture.
constexpr std::size_t kBytesPerInputByte = 8;
constexpr std::size_t kFixedBytes = std::size_t(256) << 10;

// The keys a fuzz input may type into the lesson: enough for several
// figures, few enough to keep the fuzzer fast under the sanitizers.
constexpr uint64_t kMostKeysRun = 20000;

// The keys of a script, up to a number of them.
class FirstKeys : public screen::KeySource {
 public:
  FirstKeys(screen::KeySource& keys, uint64_t most) : keys_(keys), left_(most) {}
  std::optional<screen::Key> Next() override {
    if (left_ == 0) return std::nullopt;
    --left_;
    return keys_.Next();
  }

 private:
  screen::KeySource& keys_;
  uint64_t left_;
};

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "gaikaku_picture_fuzz: %s: %.*s\n", what, int(detail.size()), detail.data());
  std::abort();
}

// One line of UTF-8 text with Japanese in it.
bool IsOneJapaneseLine(std::string_view text) {
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return false;
  bool japanese = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> c = picture::DecodeUtf8(text, pos);
    if (!c || *c < 0x20) return false;
    if (*c >= 0x3000) japanese = true;
  }
  return japanese;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (__sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) == 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  live_bytes = peak_bytes = 0;
  counting = true;
  io::KeysFile found = io::KeysOfBytes(bytes);
  counting = false;
  if (peak_bytes > kFixedBytes + kBytesPerInputByte * size) {
    std::fprintf(stderr, "gaikaku_picture_fuzz: reading %zu bytes held %zu bytes\n", size, peak_bytes);
    std::abort();
  }
  if (found.fault) {
    const std::string refusal = found.fault->JapaneseLine();
    if (!IsOneJapaneseLine(refusal)) Fail("a refused file has no one line of Japanese", refusal);
    if (found.keys) Fail("keys found and a fault too", refusal);
    return 0;
  }
  if (!found.keys) Fail("neither keys nor a fault", "");
  // The table's own rules come on top of the reading, in Japanese too.
  const std::string refusal = class_table::RefusalOfKeys(found.keys->KeyCount());
  if (!refusal.empty()) {
    if (!IsOneJapaneseLine(refusal)) Fail("a refused file has no one line of Japanese", refusal);
    return 0;
  }
  FirstKeys keys(*found.keys, kMostKeysRun);
  const class_table::Figure figure = class_table::FigureOfKeys(keys);
  if (figure.sides != int(figure.angles.size()) || figure.sides < 0) Fail("a figure's sides and angles differ", "");
  return 0;
}
