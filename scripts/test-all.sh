#!/bin/sh
# The checks `make test` runs after the plain test suite (built with the
# default compiler, GCC on Debian, in build):
#   1. the whole test suite again, built with clang, AddressSanitizer and
#      UndefinedBehaviorSanitizer, warnings as errors (build-asan-clang,
#      the clang-sanitizers preset);
#   2. the two compilers' gaikaku-replay side by side: the same trace,
#      picture, text and status for the examples and random key scripts;
#   3. the fuzz targets built with clang (build-fuzz): each kept corpus
#      replayed, then a short fuzzing run of each, the same few seconds
#      whatever FUZZ_SECONDS says (that is make fuzz's half hour).
# Any failure makes the script exit non-zero.
set -eu

cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
PLAIN_DIR=build
ASAN_DIR=build-asan-clang
CLANGXX=${CLANGXX:-clang++}
# The fuzzing of make test is a smoke test of the targets with the kept
# corpora as seeds, a fixed share of the run on any machine; finding new
# inputs is what make fuzz's long runs are for.
TEST_FUZZ_SECONDS=10
# Random scripts the compilers' replays are compared on, besides the examples.
COMPARE_SCRIPTS=${COMPARE_SCRIPTS:-100}

# A leak, a heap error or undefined behaviour fails the test that met it,
# with a stack to read in the ctest log.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

step() { printf '\n== %s\n' "$*"; }

step "test suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer ($ASAN_DIR)"
cmake --preset clang-sanitizers -DCMAKE_CXX_COMPILER="$CLANGXX"
cmake --build --preset clang-sanitizers -j "$JOBS"
# The window tests start the SDL window program, and the libraries under it
# leave blocks behind at exit that LeakSanitizer counts as the program's
# leaks: D-Bus connections SDL opens, and Mesa's GL driver, which is unloaded
# before the check and so leaves stacks without names to suppress. Those
# tests run without the leak check (AddressSanitizer's other checks stay on);
# every other test, and so all of the core and the lesson, keeps it.
window_tests='^(window_test|fullscreen_test|keys_test|play_test)$'
ctest --test-dir "$ASAN_DIR" --output-on-failure -j "$JOBS" -E "$window_tests"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir "$ASAN_DIR" --output-on-failure -j "$JOBS" \
  -R "$window_tests"

step "gaikaku-replay of $PLAIN_DIR against that of $ASAN_DIR"
if [ ! -x "$PLAIN_DIR/gaikaku-replay" ]; then
  echo "$0: no $PLAIN_DIR/gaikaku-replay to compare with; build it first (make build)" >&2
  exit 1
fi
bash scripts/compare-outputs.sh -n "$COMPARE_SCRIPTS" -r "$PLAIN_DIR/gaikaku-replay" "$ASAN_DIR/gaikaku-replay"

step "fuzz targets (build-fuzz)"
sh scripts/fuzz.sh --build-only
step "kept fuzz corpora replayed"
sh scripts/fuzz.sh --replay-only
step "fuzzing each target for $TEST_FUZZ_SECONDS s"
FUZZ_SECONDS="$TEST_FUZZ_SECONDS" sh scripts/fuzz.sh --run-only

printf '\nall sanitizer, compiler and fuzz checks passed\n'
