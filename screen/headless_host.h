#pragma once

#include "screen/host.h"
#include "screen/key_script.h"

namespace screen {

// A host without a window: keys come from a script, one at a time as the
// lesson asks for them, the screen stays in the runtime's memory, and beeps
// are only counted. When the lesson waits and the script is used up it throws
// InputExhausted.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(KeyScript script) : script_(std::move(script)) {}

  void ServiceEvents(Runtime& runtime, WaitMode mode) override;
  void Beep() override { ++beeps_; }

  int beeps() const { return beeps_; }

 private:
  KeyScript script_;
  int beeps_ = 0;
};

}  // namespace screen
