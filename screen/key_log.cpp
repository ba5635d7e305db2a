#include "screen/key_log.h"

namespace screen {

void KeyLog::StartRun(Key key) {
  if (!complete_) return;
  if (runs_.size() < kMaxRuns) {
    runs_.push_back({key, 1});
  } else {
    // A log with a key missing would draw another picture; it says it is
    // incomplete instead, and those who save it leave it out.
    complete_ = false;
    return;
  }
  ++key_count_;
}

}  // namespace screen
