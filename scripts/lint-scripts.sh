#!/bin/sh
# The JavaScript and shell of the tree, checked as strictly as its C++:
#   1. TypeScript's checker over the JSDoc types of the page's scripts (with
#      the browser's library), of the class view's worker (the worker's
#      library), of the packer's modules (node's), all in strict mode, and of
#      the tests' modules and the tree's own node tools (scripts/*.mjs)
#      (node's, without strict's demand for a type on every parameter);
#   2. Prettier's formatting (.prettierrc.json) of every tracked .js and .mjs
#      file;
#   3. ShellCheck on every tracked shell script, following what it sources;
#   4. the page's scripts held to their size (scripts/check-page-scripts.mjs):
#      no file over 300 lines, no function over 60.
# Exit status 0 when all is clean, 1 on any finding (each named by file and
# line), 2 when a tool is missing.
#
#   CONSTANTS  the page's constants as a build wrote them (page_constants.js),
#              which the page's scripts read; by default the native build's
#              ($BUILD_DIR/tests/web/page_constants.js), else the browser's
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
node_bin=tests/web/node_modules/.bin

for tool in "$node_bin/tsc" "$node_bin/prettier"; do
  if [ ! -x "$tool" ]; then
    echo "lint: $tool is missing; scripts/install-deps.sh installs it (npm ci in tests/web)" >&2
    exit 2
  fi
done
if ! command -v shellcheck >/dev/null 2>&1; then
  echo "lint: shellcheck is missing; scripts/install-deps.sh installs it" >&2
  exit 2
fi

constants=${CONSTANTS:-}
if [ -z "$constants" ]; then
  for candidate in "$BUILD_DIR/tests/web/page_constants.js" build-web/generated/page_constants.js; do
    if [ -f "$candidate" ]; then
      constants=$candidate
      break
    fi
  done
fi
if [ -z "$constants" ] || [ ! -f "$constants" ]; then
  echo "lint: no page_constants.js to check the page's scripts with; build first (make build)" >&2
  exit 2
fi

failed=0
check() {
  what=$1
  shift
  if ! "$@"; then
    echo "lint: $what: findings above" >&2
    failed=1
  fi
}

tsc="$node_bin/tsc --noEmit --allowJs --checkJs --target es2022 --skipLibCheck --pretty false"
node_types="--module nodenext --moduleResolution nodenext --types node --typeRoots tests/web/node_modules/@types"
# The tree's files, tracked or new, that are there (not removed in the
# work tree).
tree_files() {
  git ls-files --cached --others --exclude-standard "$@" | while read -r file; do
    [ -e "$file" ] && echo "$file"
  done
}
page_scripts=$(tree_files 'hosts/web/page_*.js' 'hosts/web/class_*.js')
worker_scripts=$(tree_files 'hosts/web/summary_*.js')
host_modules=$(tree_files 'hosts/web/*.mjs')
test_modules=$(tree_files 'tests/web/*.mjs' 'tests/web/**/*.mjs' 'scripts/*.mjs')
shell_scripts=$(tree_files '*.sh')

# The lists are of the tree's own names, which hold no spaces.
# shellcheck disable=SC2086
{
  check "the page's scripts" $tsc --strict --lib es2022,dom,dom.iterable "$constants" $page_scripts
  check "the worker's scripts" $tsc --strict --lib es2022,webworker "$constants" hosts/web/class_order.js \
    $worker_scripts
  check "the packer's modules" $tsc --strict $node_types $host_modules
  check "the tests' modules" $tsc $node_types --lib es2022,dom,dom.iterable $test_modules
  check "formatting of the JavaScript" "$node_bin/prettier" --check --log-level warn $page_scripts \
    $worker_scripts $host_modules $test_modules
  check "the shell scripts" shellcheck -x $shell_scripts
  check "the size of the page's scripts" node scripts/check-page-scripts.mjs
}

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "lint: the JavaScript and shell scripts are clean"
