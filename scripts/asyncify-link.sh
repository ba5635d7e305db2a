#!/bin/sh
# Links the page's program (CMake's launcher of the gaikaku_web link, in
# hosts/web/CMakeLists.txt) and fails the link, removing what it wrote, when
# Asyncify did not find a function of its list in the program: that function
# would run uninstrumented and break the page the first time it waits.
#
#   asyncify-link.sh LINK-COMMAND...
set -u
out=
previous=
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then out=$argument; fi
  previous=$argument
done
log=$(mktemp)
"$@" 2>"$log"
status=$?
cat "$log" >&2
if grep -q "Asyncify onlylist contained" "$log"; then
  echo "asyncify-link: a function of hosts/web/asyncify_functions.txt is not in the program as Asyncify sees it" >&2
  status=1
fi
rm -f "$log"
if [ "$status" -ne 0 ] && [ -n "$out" ]; then rm -f "$out" "${out%.js}.wasm"; fi
exit "$status"
