// libFuzzer entry: every input is a run of the lesson on the keys it decodes
// to (see ByteKeyStream). Crashes and sanitizer reports come from the
// sanitizers; this entry adds the faults that would not crash: a loop that
// does unbounded work for one key, and a screen or lesson state that must not
// happen.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/lesson_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Tracing and composing the picture under the sanitizers take twice the
  // time of the run itself, so only inputs of odd length check the outputs:
  // that code is covered and the fuzzer still moves fast.
  const fuzz::RunResult result = fuzz::RunLessonOnBytes(data, size, size % 2 == 1);
  if (result.stop == fuzz::RunResult::Stop::kStepBound) {
    std::fprintf(stderr, "gaikaku_fuzz: more than %llu event calls without a key after %llu keys\n",
                 static_cast<unsigned long long>(fuzz::kMaxCallsBetweenKeys),
                 static_cast<unsigned long long>(result.keys));
    std::abort();
  }
  if (!result.broken_invariant.empty()) {
    std::fprintf(stderr, "gaikaku_fuzz: after %llu keys: %s\n", static_cast<unsigned long long>(result.keys),
                 result.broken_invariant.c_str());
    std::abort();
  }
  return 0;
}
