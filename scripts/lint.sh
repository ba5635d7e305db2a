#!/bin/sh
# The tree's habits, checked: every tracked C++ file formatted as
# .clang-format says, and clang-tidy (the checks of .clang-tidy, every
# finding an error) on every C++ file the native build compiles, its headers
# and the tests, then on the benchmarks and fuzz targets, then on the browser
# host's sources, which only Emscripten's headers compile; then the
# JavaScript and shell scripts (scripts/lint-scripts.sh). Exit status 0 when
# all is clean, 1 on any formatting difference or finding (each named by file
# and line), 2 when a tool is missing.
#
#   BUILD_DIR  the native build whose compile_commands.json is read (build);
#              configured first if it has none
#   JOBS       clang-tidy processes at a time (all cores)
set -eu

cd "$(dirname "$0")/.."
root=$PWD
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Compile databases made here, never built (the lint-extra and lint-web
# presets): the benchmarks' and fuzz targets', and the browser host's as
# Emscripten compiles it.
EXTRA_DB_DIR=build-lint-extra
WEB_DB_DIR=build-lint-web

pick() {
  for tool in "$@"; do
    if command -v "$tool" >/dev/null 2>&1; then
      echo "$tool"
      return 0
    fi
  done
  echo "lint: none of $* is installed; scripts/install-deps.sh installs clang-format and clang-tidy" >&2
  exit 2
}
clang_format=$(pick clang-format clang-format-14)
clang_tidy=$(pick clang-tidy clang-tidy-14)
# Debian names the parallel runner for its clang version, with an unnamed
# link for the default one.
run_clang_tidy=$(pick run-clang-tidy run-clang-tidy-14)

log=$(mktemp -d "${TMPDIR:-/tmp}/gaikaku-lint.XXXXXX")
trap 'rm -rf "$log"' EXIT
failed=0

# clang-tidy's report without colours and without its counts of warnings it
# left out (those of system headers); then the files with findings, once each.
report_tidy() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" |
    grep -vE '^(clang-tidy|run-clang-tidy)|^[0-9]+ warnings? (generated|treated as errors)|^Suppressed [0-9]+ warnings|^Use -header-filter' ||
    true
  echo "lint: clang-tidy found these (.clang-tidy; fix them, or where a finding is wrong for its line say why with // NOLINT(check): why):"
  sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -oE '^[^ :]+:[0-9]+:[0-9]+: (warning|error):' | cut -d: -f1,2 |
    sed "s|^$root/||" | sort -u | sed 's/^/  /'
}

echo "== clang-format: every tracked C++ file"
git ls-files -z '*.cpp' '*.cc' '*.h' '*.hpp' >"$log/files"
if ! xargs -0 -n 16 -P "$JOBS" "$clang_format" --dry-run --Werror <"$log/files" >"$log/format" 2>&1; then
  cat "$log/format"
  echo "lint: these files are not formatted as .clang-format says; clang-format -i FILE formats one:"
  grep -oE '^[^ :]+:[0-9]+:[0-9]+: (warning|error):' "$log/format" | cut -d: -f1 | sort -u | sed 's/^/  /'
  failed=1
fi

echo "== clang-tidy: the native build's sources ($BUILD_DIR/compile_commands.json)"
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  cmake --preset default -B "$BUILD_DIR" >/dev/null
fi
# Every source of the database but the ones a build generates.
if ! "$run_clang_tidy" -clang-tidy-binary "$clang_tidy" -p "$BUILD_DIR" -j "$JOBS" -quiet \
  "^$root/(?!build[^/]*/)" >"$log/tidy" 2>&1; then
  report_tidy "$log/tidy"
  failed=1
fi

echo "== clang-tidy: the benchmarks and fuzz targets ($EXTRA_DB_DIR/compile_commands.json)"
# The default build leaves them out, and the fuzz targets build only with
# clang; a database of a clang build with both, configured and never built.
cmake --preset lint-extra -DCMAKE_CXX_COMPILER="${CLANGXX:-clang++}" >"$log/extra-cmake" 2>&1 ||
  {
    cat "$log/extra-cmake" >&2
    echo "lint: cannot configure the benchmarks' and fuzz targets' compile database in $EXTRA_DB_DIR" >&2
    exit 2
  }
if ! "$run_clang_tidy" -clang-tidy-binary "$clang_tidy" -p "$EXTRA_DB_DIR" -j "$JOBS" -quiet \
  "^$root/(bench|fuzz)/" >"$log/tidy-extra" 2>&1; then
  report_tidy "$log/tidy-extra"
  failed=1
fi

echo "== clang-tidy: the browser host's sources, with Emscripten's headers ($WEB_DB_DIR/compile_commands.json)"
# As scripts/build-web.sh: Emscripten's tools need Debian's node modules and
# a cache the user may write.
NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
export NODE_PATH
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  EM_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/emscripten
  export EM_CACHE
fi
for tool in emcmake em++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "lint: $tool is missing; scripts/install-deps.sh installs Debian's emscripten" >&2
    exit 2
  fi
done
# The tools the preset names are never run: only the compile commands are read.
emcmake cmake --preset lint-web >"$log/web-cmake" 2>&1 ||
  {
    cat "$log/web-cmake" >&2
    echo "lint: cannot configure the browser build's compile database in $WEB_DB_DIR" >&2
    exit 2
  }
# em++ adds its target, sysroot and defines itself, so the database lacks
# them; its --cflags gives them. The -mllvm options are for its code
# generator, which clang-tidy does not run.
web_args=$(em++ --cflags | awk '{
  for (i = 1; i <= NF; ++i) {
    if ($i == "-mllvm") { ++i; continue }
    if ($i == "-target" || $i == "-Xclang") { printf " -extra-arg-before=%s -extra-arg-before=%s", $i, $(i + 1); ++i; continue }
    printf " -extra-arg-before=%s", $i
  }
}')
# The sources only the browser build compiles; the rest of its database is
# the native sources again, checked above.
# shellcheck disable=SC2086
if ! "$run_clang_tidy" -clang-tidy-binary "$clang_tidy" -p "$WEB_DB_DIR" -j "$JOBS" -quiet $web_args \
  "^$root/(hosts/web/web_host|hosts/web/web_main|tests/web/trace_main)\.cpp$" >"$log/tidy-web" 2>&1; then
  report_tidy "$log/tidy-web"
  failed=1
fi

# The JavaScript and the shell scripts, as strictly.
if ! BUILD_DIR="$BUILD_DIR" sh scripts/lint-scripts.sh; then
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "lint: failed" >&2
  exit 1
fi
echo "lint: clean"
