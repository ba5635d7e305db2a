#!/bin/sh
# The browser page's figures (make measure-web, after make web): its size
# and gzip size; in Chromium, Firefox and WebKitGTK its first frame from disk
# and the time a key press takes to show, each against a minimal page in the
# same engine; 10,000 up-arrow presses, and a run kept over a reload typed
# again, against the native replay of the same keys.
set -eu
cd "$(dirname "$0")/.."
GAIKAKU_PAGE=${GAIKAKU_PAGE:-$PWD/build-web/gaikaku.html} \
GAIKAKU_REPLAY=${GAIKAKU_REPLAY:-$PWD/build/gaikaku-replay} \
  node tests/web/measure.mjs
