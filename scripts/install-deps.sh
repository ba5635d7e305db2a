#!/bin/sh
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Safe to run again and again.
set -eu

packages="
cmake
g++
make
pkg-config
libsdl2-dev
libpng-dev
unifont
libgtest-dev
libbenchmark-dev
clang
libclang-rt-14-dev
xvfb
xdotool
x11-apps
x11-utils
imagemagick
libx11-dev
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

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
