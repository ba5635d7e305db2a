// One lesson fed a million random keys: it must keep going to the last key,
// never do unbounded work for one key, and keep its memory flat.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "fuzz/lesson_run.h"
#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"
#include "tests/sanitizers.h"

namespace {

constexpr uint64_t kKeys = 1'000'000;
constexpr uint64_t kFirstSample = 100'000;

// Resident set size of this process in bytes.
uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// A line of /proc/self/status, such as "VmHWM:  12345 kB".
std::string StatusLine(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return line;
  }
  return key + ": unknown";
}

// Random keys in the proportions a student types them: mostly arrows, digits
// and Enter. It never types a minus sign and never the ASCII 1, so that
// neither a negative angle nor the quit prompt can end the lesson; the digit
// one is typed full-width, which angles accept and the quit prompt does not.
class StudentKeys : public screen::KeySource {
 public:
  // The lesson to follow; it is made after the host that reads these keys.
  void Follow(const lesson::Lesson* lesson) { lesson_ = lesson; }

  std::optional<screen::Key> Next() override {
    if (given_ == kKeys) return std::nullopt;
    if (given_ == kFirstSample) rss_at_first_sample_ = ResidentBytes();
    ++given_;
    Observe();
    // mt19937_64 is the same sequence on every standard library; the
    // distributions of <random> are not, so the mapping is done here.
    const uint64_t roll = rng_() % 1000;
    if (roll < 380) return screen::Key::Byte(screen::kKeyUp);
    if (roll < 480) return screen::Key::Byte(screen::kKeyDown);
    if (roll < 630) return screen::Key::Byte(screen::kKeyEnter);
    if (roll < 880) {
      const int digit = int(rng_() % 10);
      const bool full_width = digit == 1 || rng_() % 4 == 0;
      if (full_width) return screen::Key::FromCode(uint16_t(0x824F + digit));
      return screen::Key::Byte(uint8_t('0' + digit));
    }
    static constexpr uint8_t kOthers[] = {
        screen::kKeyLeft,
        screen::kKeyRight,
        screen::kKeyBackspace,
        screen::kKeyBackspace,
        screen::kKeyEscape,
        screen::kKeyTab,
        '.',
        'e',
        ' ',
        'a',
        'y',
        'n',
    };
    return screen::Key::Byte(kOthers[rng_() % sizeof kOthers]);
  }

  uint64_t closures() const { return closures_; }
  float most_sides() const { return most_sides_; }
  uint64_t rss_at_first_sample() const { return rss_at_first_sample_; }

 private:
  // Follows the lesson's progress, to show that the keys took it through
  // every part of an attempt and not only round one prompt.
  void Observe() {
    if (lesson_ == nullptr) return;
    const lesson::LessonState& s = lesson_->state;
    if (s.SEIKOU == 1 && !closed_) ++closures_;
    closed_ = s.SEIKOU == 1;
    if (s.CON > most_sides_) most_sides_ = s.CON;
  }

  const lesson::Lesson* lesson_ = nullptr;
  std::mt19937_64 rng_{20240611};
  uint64_t given_ = 0;
  uint64_t closures_ = 0;
  bool closed_ = false;
  float most_sides_ = 0;
  uint64_t rss_at_first_sample_ = 0;
};

TEST(Soak, MillionRandomKeysRunToTheEndInFlatMemory) {
  StudentKeys keys;
  headless::HeadlessHost host(keys, fuzz::kMaxCallsBetweenKeys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  keys.Follow(&lesson);

  const screen::Ending ending = runtime.Run([&] { lesson.RunLesson(); });
  const bool exhausted = host.stopped();
  if (ending == screen::Ending::kEnded) {
    ADD_FAILURE() << "the lesson ended after " << host.keys_given() << " keys without a minus or a 1 typed";
  }
  if (host.bound_exceeded()) {
    ADD_FAILURE() << "too many event calls without a key after " << host.keys_given() << " keys";
  }
  const uint64_t rss_at_end = ResidentBytes();
  EXPECT_TRUE(exhausted);
  EXPECT_EQ(host.keys_given(), kKeys);
  EXPECT_EQ(fuzz::BrokenInvariant(runtime, lesson), "");

  // Without these the million keys could have spent themselves at one
  // prompt and shown nothing about the rest of the lesson.
  EXPECT_GE(keys.closures(), 100u);
  EXPECT_GE(keys.most_sides(), 20);

  const double growth_mib = (double(rss_at_end) - double(keys.rss_at_first_sample())) / (1024.0 * 1024.0);
  std::printf(
      "soak: %llu closures, up to %.0f sides, resident %.1f MiB after %llu keys, %.1f MiB after %llu "
      "(growth %.2f MiB), %s\n",
      static_cast<unsigned long long>(keys.closures()), double(keys.most_sides()),
      double(keys.rss_at_first_sample()) / (1024.0 * 1024.0), static_cast<unsigned long long>(kFirstSample),
      double(rss_at_end) / (1024.0 * 1024.0), static_cast<unsigned long long>(kKeys), growth_mib,
      StatusLine("VmHWM").c_str());
  ASSERT_GT(keys.rss_at_first_sample(), 0u);
#ifdef GAIKAKU_UNDER_ASAN
  // AddressSanitizer holds freed blocks back in its quarantine, so resident
  // size grows without any leak; its leak checker judges this build instead.
  std::printf("soak: resident growth not judged under AddressSanitizer\n");
#else
  EXPECT_LT(growth_mib, 8.0);
#endif
}

}  // namespace
