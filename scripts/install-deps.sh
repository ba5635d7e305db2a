#!/bin/sh
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Safe to run again and again. Then makes sure
# that clang can build the fuzz target (scripts/fuzz.sh), whose runtime comes
# in a package of its own.
set -eu

packages="
cmake
g++
make
pkg-config
libsdl2-dev
libpng-dev
libzip-dev
unifont
libgtest-dev
googletest
libbenchmark-dev
clang
libclang-rt-dev
clang-format
clang-tidy
shellcheck
xvfb
xdotool
x11-apps
x11-utils
imagemagick
libx11-dev
libxtst-dev
libxext-dev
openbox
emscripten
zopfli
chromium
firefox-esr
webkit2gtk-driver
poppler-utils
"
# The browser tests' driver comes from npm; node's own package brings npm
# where node is not Debian's.
if ! command -v npm >/dev/null 2>&1; then
  packages="$packages npm"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "These Debian packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $as_root apt-get update -qq
  # shellcheck disable=SC2086
  $as_root apt-get install -y -qq --no-install-recommends $missing
fi

# clang and its sanitizer and fuzzer runtime are two packages, each named
# for one clang version: "clang" and "libclang-rt-dev" follow Debian's
# default version together, where a runtime named for one version beside an
# unnamed clang would part ways at the next default. A clang that cannot
# link a fuzz target is caught here rather than halfway through make test.
clangxx=${CLANGXX:-clang++}
probe=$(mktemp -d "${TMPDIR:-/tmp}/gaikaku-deps.XXXXXX")
trap 'rm -rf "$probe"' EXIT
printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
# shellcheck disable=SC2086
if ! $clangxx -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/log"; then
  echo "$clangxx cannot link a fuzz target: its runtime is missing or of another version." >&2
  echo "$clangxx is: $($clangxx --version 2>&1 | head -n 1)" >&2
  sed 's/^/  /' "$probe/log" | head -n 5 >&2
  echo "Install the libclang-rt-N-dev package of that clang's version N (libclang-rt-dev for Debian's default clang)." >&2
  exit 1
fi

# The browser tests' drivers, pinned by tests/web/package-lock.json:
# playwright-core drives Debian's Chromium and puppeteer-core Debian's
# Firefox ESR (WebKitGTK needs none: its WebDriver speaks HTTP). Neither
# downloads a browser of its own. The same lock pins the JavaScript's
# checker and formatter (typescript, prettier) for make lint. A package
# missing from an older install brings them all again.
web_tests="$(dirname "$0")/../tests/web"
for driver in playwright-core puppeteer-core typescript prettier; do
  if [ ! -d "$web_tests/node_modules/$driver" ]; then
    (cd "$web_tests" && npm ci --no-audit --no-fund)
    break
  fi
done
