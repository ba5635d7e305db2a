#!/bin/sh
# Checks the layering of the source tree from its #include lines: each folder
# includes only the folders it builds on, only the window host includes SDL,
# only the file output includes libpng and only the archive reader libzip,
# and only lesson/texts.h holds the lesson's Japanese texts; and the drawing
# of the folders in the developer's guide shows exactly the arrows the
# includes make. A new include that crosses a layer fails here before it can
# grow into a tangle.
#
#   layering_test.sh SOURCE_DIR
set -u

cd "$1" || exit 1
failures=0

# folder: the project folders its files may include from (besides itself).
allowed() {
  case $1 in
    picture) echo "picture" ;;
    screen) echo "picture screen" ;;
    io) echo "picture screen io" ;;
    lesson) echo "picture screen lesson" ;;
    hosts/headless) echo "picture screen hosts/headless" ;;
    hosts/window) echo "picture screen hosts/window" ;;
    class_table) echo "picture screen lesson hosts/headless class_table" ;;
    hosts/web) echo "picture screen hosts/web io lesson class_table" ;;
    fuzz) echo "picture screen io lesson hosts/headless class_table fuzz app" ;;
    *) echo "*" ;;
  esac
}

check_folder() {
  folder=$1
  permitted=$(allowed "$folder")
  [ "$permitted" = "*" ] && return
  for file in $(find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | sort); do
    grep -h '^#include "' "$file" | sed 's/^#include "\([^"]*\)".*/\1/' | while read -r inc; do
      ok=no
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
# The layers, lowest first; each is drawn in the developer's guide (below).
layers="picture screen io lesson hosts/headless hosts/window class_table hosts/web"
for folder in $layers fuzz; do
  [ -d "$folder" ] && check_folder "$folder"
done

# Third-party headers stay in the one place that needs them.
for pattern in '<SDL' '<png.h>' '<zip.h>'; do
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
# Inside io/, libzip is the archive reader's alone, a library of its own
# (gaikaku_zip) that the browser's build leaves out.
grep -l '^#include <zip.h>' io/*.cpp io/*.h 2>/dev/null | grep -v '^io/zip_archive\.cpp$' | while read -r f; do
  echo "FAIL: $f includes <zip.h>, which only io/zip_archive.cpp may"
  echo x >>"$marks"
done

# The class table's rows and CSV are for every build of the lesson, the
# browser's too: the lesson and the headless host, no io and no files.
for file in class_table/*.h class_table/*.cpp; do
  [ -f "$file" ] || continue
  grep -h '^#include' "$file" | while read -r line; do
    case $line in
      '#include "picture/'* | '#include "screen/'* | '#include "lesson/'* | '#include "hosts/headless/'* | '#include "class_table/'*) ;;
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
LC_ALL=C grep -l "$(printf '[\200-\377]')" lesson/*.cpp lesson/*.h | grep -v '^lesson/texts\.h$' | while read -r f; do
  echo "FAIL: $f holds text beyond ASCII, which only lesson/texts.h may"
  echo x >>"$marks"
done

# The drawing of the folders in the developer's guide holds the same arrows
# as the #include lines, both ways: it is found by its marker, in README.md
# or in a document under docs/, and each line of the block after the marker
# is a folder, "-->" and the folders it includes.
marker='<!-- folder arrows:'
drawing_file=$(grep -l -F -- "$marker" README.md docs/*.md 2>/dev/null | head -n 1)
drawn=$(mktemp)
included=$(mktemp)
trap 'rm -f "$marks" "$drawn" "$included"' EXIT
if [ -z "$drawing_file" ]; then
  echo "FAIL: no document holds the drawing of the folders (a line starting $marker)"
  echo x >>"$marks"
else
  # The lines of the first fenced block after the marker, as "from to" pairs;
  # a folder that includes no other is a line of its own, a pair with itself.
  awk -v marker="$marker" '
    index($0, marker) == 1 { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside && NF > 0 {
      from = $1; sub(/\/$/, "", from)
      print from, from
      for (i = 3; i <= NF; ++i) { to = $i; sub(/\/$/, "", to); print from, to }
    }' "$drawing_file" | sort -u >"$drawn"
  # The folders of every include of each folder drawn, a folder under hosts/
  # by its own name; each drawn folder paired with itself as above.
  cut -d' ' -f1 "$drawn" | sort -u | while read -r from; do
    echo "$from $from"
    find "$from" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) -exec grep -h '^#include "' {} + |
      sed 's/^#include "\([^"]*\)".*/\1/' | sed -E 's#^(hosts/[^/]+)/.*#\1#; t; s#/.*##' | sed "s#^#$from #"
  done | sort -u >"$included"
  comm -13 "$drawn" "$included" | while read -r from to; do
    echo "FAIL: $from/ includes $to/, which the drawing in $drawing_file has no arrow for"
    echo x >>"$marks"
  done
  comm -23 "$drawn" "$included" | while read -r from to; do
    echo "FAIL: the drawing in $drawing_file has $from/ --> $to/, which no #include of $from/ makes"
    echo x >>"$marks"
  done
  # Every folder whose includes are held to their layer above is drawn.
  for folder in $layers; do
    grep -q "^$folder " "$drawn" || {
      echo "FAIL: the drawing in $drawing_file has no line for $folder/"
      echo x >>"$marks"
    }
  done
fi

failures=$(wc -l <"$marks")
if [ "$failures" -ne 0 ]; then
  echo "$failures finding(s): an include crosses a layer, or the drawing differs from the includes"
  exit 1
fi
echo "every include keeps to its layer"
