#!/bin/sh
# The browser page's figures (make measure-web, after make web): its size
# and gzip size, its first frame from disk against a minimal page, and
# 10,000 up-arrow presses against the native replay, in headless Chromium.
set -eu
cd "$(dirname "$0")/.."
GAIKAKU_PAGE=${GAIKAKU_PAGE:-$PWD/build-web/gaikaku.html} \
GAIKAKU_REPLAY=${GAIKAKU_REPLAY:-$PWD/build-webnative/gaikaku-replay} \
  node tests/web/measure.mjs
