#!/bin/sh
# Installs the build into a fresh folder and looks at what arrived: exactly
# the programs, the desktop entry and the icons, each in working order.
#
#   install_test.sh CMAKE BUILD_DIR WINDOW   (WINDOW: ON when gaikaku is built)
set -u

cmake=$1
build=$2
window=$3

root=$(mktemp -d "${TMPDIR:-/tmp}/gaikaku-install-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix="$root/prefix"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1; then
  cat "$root/install.log"
  echo "FAIL: cmake --install did not succeed"
  exit 1
fi

expected="bin/gaikaku-replay"
if [ "$window" = ON ]; then
  expected="$expected
bin/gaikaku
share/applications/gaikaku.desktop
share/icons/hicolor/128x128/apps/gaikaku.png
share/icons/hicolor/64x64/apps/gaikaku.png"
fi
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "$expected" | LC_ALL=C sort)
[ "$installed" = "$wanted" ] || fail "installed files:
$installed
wanted:
$wanted"

# The installed programs run from where they were put.
version=$("$prefix/bin/gaikaku-replay" --version)
[ "$version" = "gaikaku-replay $(sed -n 's/^project(gaikaku VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")" ] ||
  fail "gaikaku-replay --version says '$version'"
echo 'space "-1" enter' | "$prefix/bin/gaikaku-replay" - >/dev/null || fail "the installed gaikaku-replay does not run the lesson"

if [ "$window" = ON ]; then
  case $("$prefix/bin/gaikaku" --version) in
    "gaikaku "[0-9]*) ;;
    *) fail "gaikaku --version does not answer";;
  esac

  desktop="$prefix/share/applications/gaikaku.desktop"
  for line in '[Desktop Entry]' 'Type=Application' 'Name=Exterior angles (gaikaku)' 'Name[ja]=多角形の外角' \
    'Exec=gaikaku' 'Icon=gaikaku' 'Terminal=false' 'Categories=Education;Math;'; do
    grep -Fxq "$line" "$desktop" || fail "the desktop entry lacks the line '$line'"
  done
  grep -q '^Comment=.' "$desktop" || fail "the desktop entry has no Comment"
  grep -q '^Comment\[ja\]=.' "$desktop" || fail "the desktop entry has no Comment[ja]"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  else
    echo "desktop-file-validate is not installed; the desktop entry is checked line by line only"
  fi

  for size in 64 128; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/gaikaku.png"
    # The PNG signature, then IHDR's width and height, big-endian.
    header=$(od -An -tu1 -N24 "$icon" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
    # shellcheck disable=SC2086  # split into its 24 numbers on purpose
    set -- $header
    if [ "$#" -ne 24 ] || [ "$1 $2 $3 $4" != "137 80 78 71" ]; then
      fail "$icon is not a PNG"
      continue
    fi
    shift 16
    width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
    height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    if [ "$width" -ne "$size" ] || [ "$height" -ne "$size" ]; then
      fail "$icon is ${width}x${height}, not ${size}x${size}"
    fi
    if command -v identify >/dev/null 2>&1; then
      colours=$(identify -format '%k' "$icon")
      [ "$colours" -ge 4 ] || fail "$icon has only $colours colours: no figure on it"
    fi
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "every installed file is in place"
