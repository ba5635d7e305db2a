#!/bin/sh
# Renders the README's pictures from the example key scripts.
set -eu
cd "$(dirname "$0")/.."
replay=${1:-build/gaikaku-replay}
for name in square decagon; do
  status=0
  "$replay" --png "docs/$name.png" "examples/$name.keys" || status=$?
  # The scripts stop at the quit prompt, where the lesson waits for a key.
  [ "$status" -eq 3 ] || { echo "unexpected status $status for $name" >&2; exit 1; }
done
