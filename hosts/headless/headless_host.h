#pragma once

#include <cstdint>
#include <optional>

#include "screen/host_port.h"
#include "screen/keys.h"

namespace headless {

// A host without a window, for the replay, the tests, fuzzing and the
// benchmarks: keys come from a source one at a time as the lesson asks for
// them, the screen stays in the core's memory, and beeps are only counted.
// When the lesson waits for a key and the source is used up, it stops the
// program.
class HeadlessHost : public screen::HostPort {
 public:
  // No bound on how often the core may service the host without taking a key.
  static constexpr uint64_t kNoBound = UINT64_MAX;

  // Takes keys from source, which must outlive the host. With a bound, the
  // host also stops the program once the core has serviced it more than
  // bound times in a row without a key being taken: a loop that does
  // unbounded work for one key.
  explicit HeadlessHost(screen::KeySource& source, uint64_t bound = kNoBound) : source_(source), bound_(bound) {}

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kNo; }
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override;
  void SetTextInput(screen::TextInput) override {}
  void ShowFrame(const picture::Bitmap&, picture::Rect) override {}
  void Beep() override { ++beeps_; }
  void TakePicture(const picture::Bitmap&, const screen::KeyLog&) override {}

  // Whether the program was stopped because the source ran out while the
  // lesson waited.
  bool stopped() const { return stopped_; }
  // Whether the program was stopped by the bound.
  bool bound_exceeded() const { return bound_exceeded_; }
  int beeps() const { return beeps_; }
  uint64_t keys_given() const { return keys_given_; }
  // The most services that ever passed between two keys (or after the last).
  uint64_t longest_gap() const { return longest_gap_; }

 private:
  screen::KeySource& source_;
  uint64_t bound_;
  bool source_used_up_ = false;
  bool stopped_ = false;
  bool bound_exceeded_ = false;
  int beeps_ = 0;
  uint64_t keys_given_ = 0;
  uint64_t calls_since_key_ = 0;
  uint64_t longest_gap_ = 0;
};

}  // namespace headless
