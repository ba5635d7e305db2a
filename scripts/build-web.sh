#!/bin/sh
# Builds the browser page, build-web/gaikaku.html, with Debian's Emscripten
# (the browser preset of CMakePresets.json, configured through emcmake). The
# font generator that the page's build runs, and the replay and the float
# digits its tests compare with, are the default build's (build), which is
# configured and brought up to date for them first: nothing is built twice.
set -eu
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Emscripten's JavaScript optimizer needs the acorn module, which Debian
# keeps where only Debian's own node looks.
NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
export NODE_PATH

# Emscripten builds its C and C++ libraries into its cache the first time;
# where Debian's cache is not writable (not root), one of the user's own.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  EM_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/emscripten
  export EM_CACHE
fi

for tool in emcmake em++ node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build-web: $tool is missing; scripts/install-deps.sh installs it (Debian's emscripten and nodejs)" >&2
    exit 1
  fi
done

# A default build configured already (make build) keeps its settings.
if [ ! -f build/CMakeCache.txt ]; then cmake --preset default >/dev/null; fi
cmake --build --preset browser-tools -j "$JOBS"

emcmake cmake --preset browser >/dev/null
cmake --build --preset browser -j "$JOBS"
echo "build-web: build-web/gaikaku.html"
