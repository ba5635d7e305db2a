#!/bin/sh
# Checks the layering of the source tree from its #include lines: each folder
# includes only the folders it builds on, only the window host includes SDL,
# only the file output includes libpng, and only lesson/texts.h holds the
# lesson's Japanese texts. A new include that crosses a layer fails here
# before it can grow into a tangle.
#
#   layering_test.sh SOURCE_DIR
set -u

cd "$1" || exit 1
failures=0

# folder: the project folders its files may include from (besides itself).
allowed() {
  case $1 in
    screen) echo "screen" ;;
    io) echo "screen io" ;;
    lesson) echo "screen lesson" ;;
    hosts/headless) echo "screen hosts/headless" ;;
    hosts/window) echo "screen hosts/window" ;;
    hosts/web) echo "screen hosts/web io lesson" ;;
    fuzz) echo "screen io lesson hosts/headless fuzz app" ;;
    *) echo "*" ;;
  esac
}

check_folder() {
  folder=$1
  permitted=$(allowed "$folder")
  [ "$permitted" = "*" ] && return
  for file in $(find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | sort); do
    # The page's program gives the class view's worker the class table's
    # rows, which app/ makes for every build of the lesson.
    extra=
    [ "$file" = hosts/web/summary_exports.cpp ] && extra="app/class_summary.h"
    grep -h '^#include "' "$file" | sed 's/^#include "\([^"]*\)".*/\1/' | while read -r inc; do
      ok=no
      for e in $extra; do
        [ "$inc" = "$e" ] && ok=yes
      done
      for p in $permitted; do
        case $inc in "$p"/*) ok=yes ;; esac
      done
      if [ "$ok" = no ]; then
        echo "FAIL: $file includes \"$inc\", outside $permitted"
        echo x >>"$marks"
      fi
    done
  done
}

marks=$(mktemp)
trap 'rm -f "$marks"' EXIT
for folder in screen io lesson hosts/headless hosts/window hosts/web fuzz; do
  [ -d "$folder" ] && check_folder "$folder"
done

# Third-party headers stay in the one place that needs them.
for pattern in '<SDL' '<png.h>'; do
  case $pattern in
    '<SDL') home=hosts/window ;;
    *) home=io ;;
  esac
  git_files=$(grep -rl --include='*.cpp' --include='*.h' "^#include $pattern" . 2>/dev/null |
              grep -v '^\./build' | grep -v "^\./$home/" | grep -v '^\./bench/' | grep -v '^\./tests/')
  for f in $git_files; do
    echo "FAIL: $f includes $pattern, which only $home/ may"
    echo x >>"$marks"
  done
done

# The class table's rows and CSV are for every build of the lesson, the
# browser's too: the lesson and the headless host, no io and no files.
for file in app/class_summary.h app/class_summary.cpp; do
  [ -f "$file" ] || continue
  grep -h '^#include' "$file" | while read -r line; do
    case $line in
      '#include "screen/'* | '#include "lesson/'* | '#include "hosts/headless/'* | '#include "app/class_summary.h"') ;;
      '#include <'*'.h>' | '#include <filesystem>' | '#include <fstream>')
        echo "FAIL: $file: $line, which the class table may not need"
        echo x >>"$marks" ;;
      '#include <'*) ;;
      *)
        echo "FAIL: $file: $line, outside the lesson and the headless host"
        echo x >>"$marks" ;;
    esac
  done
done

# The lesson's Japanese texts live in one file, so that wording is changed in
# one place: no other file of the lesson holds a byte beyond ASCII.
for f in $(LC_ALL=C grep -l "$(printf '[\200-\377]')" lesson/*.cpp lesson/*.h | grep -v '^lesson/texts\.h$'); do
  echo "FAIL: $f holds text beyond ASCII, which only lesson/texts.h may"
  echo x >>"$marks"
done

failures=$(wc -l <"$marks")
if [ "$failures" -ne 0 ]; then
  echo "$failures line(s) cross a layer"
  exit 1
fi
echo "every include keeps to its layer"
