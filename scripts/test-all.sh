#!/bin/sh
# The checks `make test` runs after the plain test suite:
#   1. the whole test suite again, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan);
#   2. the fuzz target built with clang (build-fuzz): the kept corpus replayed,
#      then a bounded fuzzing run (FUZZ_SECONDS, 60 by default); the same for
#      the picture reader (PICTURE_FUZZ_SECONDS, 30 by default).
# Any failure makes the script exit non-zero.
set -eu

cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
ASAN_DIR=${ASAN_DIR:-build-asan}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

# A leak, a heap error or undefined behaviour fails the test that met it,
# with a stack to read in the ctest log.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

step() { printf '\n== %s\n' "$*"; }

step "test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($ASAN_DIR)"
cmake -S . -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAIKAKU_SANITIZE=ON
cmake --build "$ASAN_DIR" -j "$JOBS"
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

step "fuzz target ($FUZZ_DIR)"
sh scripts/fuzz.sh --build-only
FUZZER="$FUZZ_DIR/gaikaku_fuzz"

step "kept fuzz corpus replayed"
# Each file is run once; a crash, a sanitizer report or the step bound
# stops with a non-zero status.
"$FUZZER" -runs=1 tests/data/fuzz-corpus/*

step "kept picture fuzz corpus replayed"
"$FUZZ_DIR/gaikaku_picture_fuzz" -runs=1 -rss_limit_mb=512 tests/data/picture-fuzz-corpus/*

step "fuzzing for $FUZZ_SECONDS s"
FUZZ_SECONDS="$FUZZ_SECONDS" PICTURE_FUZZ_SECONDS="${PICTURE_FUZZ_SECONDS:-30}" sh scripts/fuzz.sh --run-only

printf '\nall sanitizer and fuzz checks passed\n'
