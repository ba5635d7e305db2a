#!/bin/sh
# Builds the browser page, build-web/gaikaku.html, with Debian's Emscripten.
# Two builds: one for this machine (build-webnative), for the font generator
# that the page's build runs and for the replay and the float digits its
# tests compare with, then
# the WebAssembly one (build-web) with emcmake.
set -eu
cd "$(dirname "$0")/.."

JOBS=${JOBS:-4}
NATIVE_DIR=${NATIVE_DIR:-build-webnative}
WEB_DIR=${WEB_DIR:-build-web}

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

cmake -S . -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAIKAKU_WINDOW=OFF >/dev/null
cmake --build "$NATIVE_DIR" -j "$JOBS" --target gen_cp932_font gaikaku-replay gaikaku-float-table

emcmake cmake -S . -B "$WEB_DIR" -DCMAKE_BUILD_TYPE=Release -DGAIKAKU_WEB=ON -DGAIKAKU_WINDOW=OFF \
  -DGAIKAKU_TESTS=OFF -DGAIKAKU_FONT_GENERATOR="$PWD/$NATIVE_DIR/gen_cp932_font" \
  -DGAIKAKU_NATIVE_REPLAY="$PWD/$NATIVE_DIR/gaikaku-replay" \
  -DGAIKAKU_NATIVE_FLOAT_TABLE="$PWD/$NATIVE_DIR/gaikaku-float-table" >/dev/null
cmake --build "$WEB_DIR" -j "$JOBS"
echo "build-web: $WEB_DIR/gaikaku.html"
