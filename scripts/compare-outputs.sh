#!/usr/bin/env bash
# Shows that a change left the lesson's behaviour alone: builds gaikaku-replay
# as it was at an earlier revision and checks that it gives, byte for byte,
# the same trace, picture, text layer and exit status as a given
# gaikaku-replay, on every examples/*.keys and on a few hundred key scripts
# made at random from a fixed seed.
#
#   scripts/compare-outputs.sh [-n COUNT] [-s SEED] [-k DIR] [-r REFERENCE] REPLAY [REV]
#
#   REPLAY    the gaikaku-replay under test, for instance build/gaikaku-replay
#   REV       the revision to compare against; by default the one before this
#             script came in, which is where the lesson's tidy-up began
#             (HEAD while the script is not yet committed)
#   -n COUNT  how many random scripts (300)
#   -s SEED   the seed of bash's RANDOM for them (1729)
#   -k DIR    where the first differing script and both sides' outputs are
#             kept (a new folder under ${TMPDIR:-/tmp})
#   -r REFERENCE  an already built gaikaku-replay to compare against instead
#             of building REV, for instance to tell apart two changes that
#             are both in the tree
#
# The earlier revision is built in a temporary git worktree, which is removed
# again however the script ends. Exit status: 0 all identical, 1 a
# difference, 2 bad arguments or a failed build.
set -euo pipefail

count=300
seed=1729
keep_dir=
reference=
usage="usage: $0 [-n COUNT] [-s SEED] [-k DIR] [-r REFERENCE] REPLAY [REV]"
while getopts "n:s:k:r:h" option; do
  case "$option" in
    n) count=$OPTARG ;;
    s) seed=$OPTARG ;;
    k) keep_dir=$OPTARG ;;
    r) reference=$OPTARG ;;
    h) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
case "$count$seed" in
  *[!0-9]*) echo "$0: COUNT and SEED are whole numbers" >&2; exit 2 ;;
esac

# The absolute path of an executable, or the end of the script.
program_path() {
  local path
  path=$(realpath -e -- "$1" 2>/dev/null) || { echo "$0: no such program: $1" >&2; exit 2; }
  [ -x "$path" ] || { echo "$0: not executable: $path" >&2; exit 2; }
  echo "$path"
}
current=$(program_path "$1")
[ -z "$reference" ] || reference=$(program_path "$reference")

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
cd "$repo"
if [ $# -eq 2 ]; then
  rev_name=$2
else
  first=$(git log --diff-filter=A --format=%H -- scripts/compare-outputs.sh | tail -n 1)
  rev_name=${first:+$first^}
  rev_name=${rev_name:-HEAD}
fi
rev=$(git rev-parse --verify --quiet "$rev_name^{commit}") || { echo "$0: no such revision: $rev_name" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-outputs.XXXXXX")
tree="$work/tree"
cleanup() {
  if [ -d "$tree" ]; then git worktree remove --force "$tree" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "$reference" ]; then
  against=$reference
else
  echo "building gaikaku-replay of $(git log -1 --format='%h %s' "$rev")"
  git worktree add --detach --quiet "$tree" "$rev"
  # The earlier revision is built as this tree's presets say, whether or
  # not it had them yet.
  cp CMakePresets.json "$tree/"
  if ! (cd "$tree" && cmake --preset reference-replay &&
        cmake --build --preset reference-replay -j "$(nproc 2>/dev/null || echo 2)") >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log" >&2
    echo "$0: the build of $rev_name failed" >&2
    exit 2
  fi
  reference="$tree/build-reference-replay/gaikaku-replay"
  against=$(git log -1 --format='%h (%s)' "$rev")
fi

# ---- Random key scripts ----------------------------------------------------
# Each script is a string of pieces: regular polygons typed side by side (so
# that figures close and the quit prompt is reached), angles of every kind
# (refused, accepted, zero for a new attempt, negative to end), presses of the
# arrow keys, and keys that mean nothing where they land. Random numbers come
# from $RANDOM in this shell only, never in a subshell (which would draw from
# a fresh seed), so that a seed always gives the same scripts.

polygons=("4 90" "3 120" "6 60" "5 72" "8 45" "10 108" "12 30" "10 36" "5 144")
angles=("90" "120" "60" "72" "108" "45" "30" "36" "180" "179.9" "0.5" "200" "0" "-1" "-0.5"
        "１２０" "９０" "６０" "１８０" "０" "－１" "1e2" "abc" "." "-" "12.5.3" "007" "359")
others=('"y"' '"n"' 'space' 'esc' 'left' 'right' 'tab' '"あ"' '"Ａ"' '"x"' '"*"' '"１"' '"９"')

rand() { pick=$((RANDOM % $1)); }

# A typed number of up to three digits, maybe signed, maybe with a fraction,
# in ASCII or full-width digits, maybe corrected with a backspace.
random_number() {
  local text="" digits n i
  rand 2; if [ "$pick" -eq 0 ]; then digits=(0 1 2 3 4 5 6 7 8 9); else digits=(０ １ ２ ３ ４ ５ ６ ７ ８ ９); fi
  rand 8; [ "$pick" -eq 0 ] && text="-"
  rand 3; n=$((pick + 1))
  for ((i = 0; i < n; i++)); do rand 10; text+=${digits[pick]}; done
  rand 5; if [ "$pick" -eq 0 ]; then rand 10; text+=".${digits[pick]}"; fi
  rand 6
  if [ "$pick" -eq 0 ]; then
    rand 10; line="\"$text${digits[pick]}\" bs enter"
  else
    line="\"$text\" enter"
  fi
}

random_piece() {
  local sides angle length i
  rand 20
  case "$pick" in
    0 | 1 | 2 | 3 | 4)  # a polygon, its last side stretched until it closes
      rand ${#polygons[@]}
      read -r sides angle <<<"${polygons[pick]}"
      rand 4; length=$((20 + 10 * pick))
      line=""
      for ((i = 1; i < sides; i++)); do line+="\"$angle\" enter up*$length enter "; done
      rand 4; line+="\"$angle\" enter up*$((length + pick))"
      ;;
    5 | 6 | 7) rand ${#angles[@]}; line="\"${angles[pick]}\" enter" ;;
    8 | 9) random_number ;;
    10 | 11) rand 60; line="up*$((pick + 1))" ;;
    12) rand 12; line="down*$((pick + 1))" ;;
    13 | 14) line="enter" ;;
    15) line='"9"' ;;
    16) line='"1"' ;;
    17) rand 3; line="bs*$((pick + 1))" ;;
    *) rand ${#others[@]}; line=${others[pick]} ;;
  esac
}

mkdir "$work/scripts"
RANDOM=$seed
for ((n = 1; n <= count; n++)); do
  rand 30
  pieces=$((pick + 3))
  {
    echo "# random key script $n of seed $seed"
    for ((p = 0; p < pieces; p++)); do
      random_piece
      echo "$line"
    done
  } >"$work/scripts/random-$(printf %03d "$n").keys"
done

# ---- Comparison ------------------------------------------------------------

# Runs one replay on one script; leaves trace, picture, text, errors and the
# exit status in $1.*.
replay() {
  local program=$1 script=$2 out=$3 status=0
  "$program" --trace --png "$out.png" --text "$out.txt" "$script" >"$out.trace" 2>"$out.err" || status=$?
  echo "$status" >"$out.status"
}

scripts=("$repo"/examples/*.keys "$work"/scripts/*.keys)
matched=0
first_difference=
for script in "${scripts[@]}"; do
  replay "$reference" "$script" "$work/before"
  replay "$current" "$script" "$work/after"
  status=$(cat "$work/before.status")
  if [ "$status" != 0 ] && [ "$status" != 3 ]; then
    # A script that the replay refuses proves nothing; it is a fault here.
    echo "$0: the reference replay refused $script (status $status):" >&2
    cat "$work/before.err" >&2
    exit 2
  fi
  same=yes
  for part in status trace png txt; do
    cmp -s "$work/before.$part" "$work/after.$part" || { same=no; differs=$part; break; }
  done
  if [ "$same" = yes ]; then
    matched=$((matched + 1))
  elif [ -z "$first_difference" ]; then
    first_difference=$script
    [ -n "$keep_dir" ] || keep_dir=$(mktemp -d "${TMPDIR:-/tmp}/compare-outputs-difference.XXXXXX")
    mkdir -p "$keep_dir"
    cp "$script" "$keep_dir/"
    for side in before after; do
      for part in status trace png txt err; do cp "$work/$side.$part" "$keep_dir/$side.$part"; done
    done
    echo "first difference ($differs): $script, kept in $keep_dir"
  fi
done

echo "$matched of ${#scripts[@]} scripts identical to $against"
[ -z "$first_difference" ]
