#!/bin/sh
# Builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, and fuzzes the lesson.
#
#   sh scripts/fuzz.sh               build, then fuzz for FUZZ_SECONDS (1800)
#   sh scripts/fuzz.sh --build-only  only build
#   sh scripts/fuzz.sh --run-only    only fuzz (the build must exist)
#
# Then the reader of saved pictures and key scripts is fuzzed for
# PICTURE_FUZZ_SECONDS (FUZZ_SECONDS), from the pictures kept in
# tests/data/picture-fuzz-corpus, its corpus growing in build-fuzz/picture-corpus.
#
# FUZZ_JOBS (1) fuzzing processes share the corpus in build-fuzz/corpus,
# which starts from the kept inputs in tests/data/fuzz-corpus and grows from
# run to run. A failing input lands in build-fuzz/artifacts/, and the key
# script that types it is printed for gaikaku-replay.
set -eu

cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-1800}
FUZZ_JOBS=${FUZZ_JOBS:-1}
CLANGXX=${CLANGXX:-clang++}

build=yes
run=yes
case "${1:-}" in
  --build-only) run=no ;;
  --run-only) build=no ;;
  "") ;;
  *) echo "usage: $0 [--build-only | --run-only]" >&2; exit 2 ;;
esac

if [ "$build" = yes ]; then
  # Tests and the window are left out: this folder exists for the fuzzer,
  # and coverage instrumentation changes every program built in it.
  cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CLANGXX" \
    -DGAIKAKU_FUZZ=ON -DGAIKAKU_SANITIZE=ON -DGAIKAKU_TESTS=OFF -DGAIKAKU_WINDOW=OFF
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target gaikaku_fuzz gaikaku-fuzz-to-script
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target gaikaku_picture_fuzz
fi
[ "$run" = yes ] || exit 0

mkdir -p "$FUZZ_DIR/corpus" "$FUZZ_DIR/artifacts"
cp tests/data/fuzz-corpus/* "$FUZZ_DIR/corpus/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One input is at most 16384 keys, a fraction of a second even under the
# sanitizers, so 25 s without an answer is a hang.
set -- -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/artifacts/"
# Fork mode would pass over hangs and memory blow-ups unless told not to.
if [ "$FUZZ_JOBS" -gt 1 ]; then set -- "$@" -fork="$FUZZ_JOBS" -ignore_timeouts=0 -ignore_ooms=0; fi

before=$(find "$FUZZ_DIR/artifacts" -type f | wc -l)
status=0
"$FUZZ_DIR/gaikaku_fuzz" "$@" "$FUZZ_DIR/corpus" || status=$?
after=$(find "$FUZZ_DIR/artifacts" -type f | wc -l)

if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
  echo "fuzzing found a failing input (status $status):" >&2
  # libFuzzer names its artifacts crash-, timeout-, oom- and a hash.
  # shellcheck disable=SC2012
  for f in $(ls -t "$FUZZ_DIR/artifacts" | head -n 3); do
    echo "--- $FUZZ_DIR/artifacts/$f as a key script:" >&2
    "$FUZZ_DIR/gaikaku-fuzz-to-script" "$FUZZ_DIR/artifacts/$f" >&2 || true
  done
  echo "Keep it in tests/data/fuzz-corpus/ (ends-*.bin or waits-*.bin) once it is fixed." >&2
  [ "$status" -ne 0 ] || status=1
  exit "$status"
fi

# The picture reader. A picture is some kilobytes; reading one holds memory
# in proportion to its size, which the target checks itself, and the limits
# catch anything that escapes the count: no one allocation over 32 MiB, and
# room for the sanitizer's quarantine (some 400 MiB after a minute).
PICTURE_FUZZ_SECONDS=${PICTURE_FUZZ_SECONDS:-$FUZZ_SECONDS}
mkdir -p "$FUZZ_DIR/picture-corpus"
cp tests/data/picture-fuzz-corpus/* "$FUZZ_DIR/picture-corpus/"
before=$(find "$FUZZ_DIR/artifacts" -type f | wc -l)
status=0
"$FUZZ_DIR/gaikaku_picture_fuzz" -max_total_time="$PICTURE_FUZZ_SECONDS" -timeout=25 -rss_limit_mb=1024 -malloc_limit_mb=32 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/artifacts/picture-" \
  "$FUZZ_DIR/picture-corpus" || status=$?
after=$(find "$FUZZ_DIR/artifacts" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
  echo "fuzzing the picture reader found a failing input (status $status) in $FUZZ_DIR/artifacts/picture-*;" >&2
  echo "keep it in tests/data/picture-fuzz-corpus/ once it is fixed." >&2
  [ "$status" -ne 0 ] || status=1
  exit "$status"
fi
