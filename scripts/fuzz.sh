#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz (the fuzz preset), and fuzzes them
# one after the other.
#
#   sh scripts/fuzz.sh                build, then fuzz each target for FUZZ_SECONDS (1800)
#   sh scripts/fuzz.sh --build-only   only build
#   sh scripts/fuzz.sh --replay-only  only run each kept corpus file once (the build must exist)
#   sh scripts/fuzz.sh --run-only     only fuzz (the build must exist)
#
# FUZZ_TARGETS (all of the list below) picks targets by name. FUZZ_JOBS (1)
# fuzzing processes share a target's corpus in build-fuzz/corpus-NAME, which
# starts from its kept inputs and grows from run to run. A failing input
# lands in build-fuzz/artifacts-NAME/ and is shown as a key script.
set -eu

cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
FUZZ_DIR="build-fuzz"
FUZZ_SECONDS=${FUZZ_SECONDS:-1800}
FUZZ_JOBS=${FUZZ_JOBS:-1}
CLANGXX=${CLANGXX:-clang++}

# The targets, one a line: the program (fuzz/CMakeLists.txt), its kept corpus,
# the longest input the fuzzer makes for it, the memory a fuzzing process may
# hold in MiB, and the largest single allocation in MiB (0: no bound of its
# own). A new target is a line here. A picture is some kilobytes and reading
# one holds memory in proportion to its size, which its target checks
# itself; the limits catch anything that escapes that count, with room for
# the sanitizer's quarantine (some 400 MiB after a minute).
TARGET_LIST='
gaikaku_fuzz tests/data/fuzz-corpus 4096 2048 0
gaikaku_script_fuzz tests/data/script-fuzz-corpus 4096 2048 0
gaikaku_picture_fuzz tests/data/picture-fuzz-corpus 65536 1024 32
'
FUZZ_TARGETS=${FUZZ_TARGETS:-$(printf '%s\n' "$TARGET_LIST" | awk 'NF { print $1 }')}

build=yes
replay=no
run=yes
case "${1:-}" in
  --build-only) run=no ;;
  --replay-only) build=no; replay=yes; run=no ;;
  --run-only) build=no ;;
  "") ;;
  *) echo "usage: $0 [--build-only | --replay-only | --run-only]" >&2; exit 2 ;;
esac

# The field $2 of the target named $1 in the list.
field() {
  printf '%s\n' "$TARGET_LIST" | awk -v name="$1" -v n="$2" '$1 == name { print $n }'
}
for name in $FUZZ_TARGETS; do
  [ -n "$(field "$name" 1)" ] || { echo "$0: no fuzz target $name" >&2; exit 2; }
done

if [ "$build" = yes ]; then
  cmake --preset fuzz -DCMAKE_CXX_COMPILER="$CLANGXX"
  # shellcheck disable=SC2086
  cmake --build --preset fuzz -j "$JOBS" --target $FUZZ_TARGETS gaikaku-fuzz-to-script
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ "$replay" = yes ]; then
  for name in $FUZZ_TARGETS; do
    printf '%s: kept corpus %s\n' "$name" "$(field "$name" 2)"
    # Each file is run once; a crash, a sanitizer report or an abort of the
    # target stops with a non-zero status.
    "$FUZZ_DIR/$name" -runs=1 -rss_limit_mb="$(field "$name" 4)" "$(field "$name" 2)"/*
  done
fi
[ "$run" = yes ] || exit 0

# A failing input, shown so that it can be run again.
show_input() {
  case "$1" in
    gaikaku_fuzz)
      echo "--- $2 as a key script:" >&2
      "$FUZZ_DIR/gaikaku-fuzz-to-script" "$2" >&2 || true
      ;;
    *)
      echo "--- $2 (run it again with $FUZZ_DIR/$1 $2):" >&2
      head -c 2048 "$2" | od -c | head -n 20 >&2 || true
      ;;
  esac
}

for name in $FUZZ_TARGETS; do
  corpus="$FUZZ_DIR/corpus-$name"
  artifacts="$FUZZ_DIR/artifacts-$name"
  mkdir -p "$corpus" "$artifacts"
  cp "$(field "$name" 2)"/* "$corpus/"

  # One input is at most a few thousand keys or bytes, a fraction of a
  # second even under the sanitizers, so 25 s without an answer is a hang.
  set -- -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb="$(field "$name" 4)" \
    -malloc_limit_mb="$(field "$name" 5)" -max_len="$(field "$name" 3)" \
    -print_final_stats=1 -artifact_prefix="$artifacts/"
  # Fork mode would pass over hangs and memory blow-ups unless told not to.
  if [ "$FUZZ_JOBS" -gt 1 ]; then set -- "$@" -fork="$FUZZ_JOBS" -ignore_timeouts=0 -ignore_ooms=0; fi

  printf '\n%s: fuzzing for %s s\n' "$name" "$FUZZ_SECONDS"
  before=$(find "$artifacts" -type f | wc -l)
  status=0
  "$FUZZ_DIR/$name" "$@" "$corpus" || status=$?
  after=$(find "$artifacts" -type f | wc -l)

  if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
    echo "$name: fuzzing found a failing input (status $status):" >&2
    # libFuzzer names its artifacts crash-, timeout-, oom- and a hash.
    # shellcheck disable=SC2012
    for f in $(ls -t "$artifacts" | head -n 3); do show_input "$name" "$artifacts/$f"; done
    hint=
    [ "$name" != gaikaku_fuzz ] || hint=' (ends-*.bin or waits-*.bin)'
    echo "Keep it in $(field "$name" 2)/$hint once it is fixed." >&2
    [ "$status" -ne 0 ] || status=1
    exit "$status"
  fi
done
