#include "screen/headless_host.h"

#include "screen/runtime.h"

namespace screen {

void HeadlessHost::ServiceEvents(Runtime& runtime, WaitMode mode) {
  KeyQueue& keys = runtime.keys();
  if (!keys.empty()) return;
  // The next key arrives only once the queue is empty, as if the student
  // typed it just then; keys never pile up ahead of the lesson.
  if (script_.HasNext()) {
    keys.Push(script_.Next());
  } else if (mode == WaitMode::kUntilEvent) {
    throw InputExhausted{};
  }
}

}  // namespace screen
