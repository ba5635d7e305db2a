# shellcheck shell=bash
# Shared by the window tests: a private X server, the program in it, keys
# typed into its window, and the window's picture held against what
# gaikaku-replay draws for the same keys. Sourced by bash scripts called as
#
#   SCRIPT GAIKAKU GAIKAKU_REPLAY X11_HELPER
#
# Exit status: 0 every check passed, 1 one failed, 77 no X server could be
# started (CTest reports a skip).
#
# Nothing here waits for a time: every wait is for a state (the window
# mapped, the picture shown, F12's report written, the program gone), looked
# at again and again until a ceiling that only a fault reaches. The tests run
# side by side with others and again under AddressSanitizer, so the ceilings
# are generous; GAIKAKU_TEST_WAIT_CEILING_S and GAIKAKU_TEST_EXIT_CEILING_S
# change them. How fast the program is belongs to make measure-window.

set -u

gaikaku=$1
replay=$2
helper=$3

# How long an awaited state may take: the program starting, a picture being
# shown or saved, a window changing size.
wait_ceiling_s=${GAIKAKU_TEST_WAIT_CEILING_S:-60}
# How long the program may take to end, after the close button or the
# lesson's own end.
exit_ceiling_s=${GAIKAKU_TEST_EXIT_CEILING_S:-60}
# Between two looks at an awaited state.
poll_interval_s=0.05
# SDL takes a key press that comes less than this long after the release of
# the same key, by the X server's clock, for the repeat of a held key.
sdl_repeat_gap_ms=2

failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/gaikaku-window-test.XXXXXX")
xvfb_pid=""
wm_pid=""
app_pid=""
app_window=""
sent_keys=""
keys_on_their_way=no
run_name=""

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$failures" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "The pictures and logs of the failed checks are kept in $work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

skip() {
  echo "SKIP: $*"
  exit 77
}

fail() {
  echo "FAIL [$run_name]: $*"
  failures=$((failures + 1))
}

pass() {
  echo "ok   [$run_name]: $*"
}

for ceiling in "$wait_ceiling_s" "$exit_ceiling_s"; do
  if ! [[ $ceiling =~ ^[1-9][0-9]*$ ]]; then
    echo "FAIL: a ceiling must be a whole number of seconds, not '$ceiling'"
    exit 1
  fi
done

# Milliseconds since 1970, without starting a process where bash can tell.
now_ms() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local us=${EPOCHREALTIME/[.,]/}
    echo $((us / 1000))
  else
    echo $(($(date +%s%N) / 1000000))
  fi
}

# Runs the command (a function, usually) until it succeeds, and then returns
# 0; 1 once the ceiling in seconds has passed without; 2 at once when the
# command returns 2, which says that the state can no longer come (the
# program it waits for has died).
#   wait_until CEILING_S COMMAND [ARG...]
wait_until() {
  local ceiling_s=$1 deadline status
  shift
  deadline=$(($(now_ms) + ceiling_s * 1000))
  while :; do
    "$@"
    status=$?
    [ "$status" -eq 0 ] && return 0
    [ "$status" -eq 2 ] && return 2
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep "$poll_interval_s"
  done
}

need_tools() {
  local tool
  for tool in xdotool xwininfo xprop import convert compare identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"
      exit 1
    fi
  done
  if [ ! -x "$helper" ]; then
    echo "FAIL: the X helper '$helper' was not built (libx11-dev is needed)"
    exit 1
  fi
}

# The number of pixels in which two pictures of the same size differ, on
# standard output; status 0 when there is a number. compare exits 0 for the
# same pictures, 1 for different ones and 2 when it cannot compare them (a
# missing or broken file); only its first two answers, with a number that
# agrees with them, are a number of pixels. Pictures of different sizes are
# no answer either: compare would look for the smaller inside the larger.
pixel_difference() {
  local first=$1 second=$2 size_first size_second out status
  if ! size_first=$(identify -format '%w %h' "$first" 2>&1) ||
    ! size_second=$(identify -format '%w %h' "$second" 2>&1); then
    echo "cannot read the pictures: $size_first $size_second" | tr '\n' ' ' >&2
    return 2
  fi
  if [ "$size_first" != "$size_second" ]; then
    echo "the pictures are ${size_first/ /x} and ${size_second/ /x}" >&2
    return 2
  fi
  out=$(compare -metric AE "$first" "$second" null: 2>&1)
  status=$?
  # Large counts come as 1.47e+06.
  if ! [[ $out =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]]; then
    echo "compare answered '$out' (status $status)" | tr '\n' ' ' >&2
    return 2
  fi
  out=$(awk -v n="$out" 'BEGIN { printf "%d", n }')
  if { [ "$status" -eq 0 ] && [ "$out" -eq 0 ]; } || { [ "$status" -eq 1 ] && [ "$out" -gt 0 ]; }; then
    echo "$out"
    return 0
  fi
  echo "compare said $out pixels with status $status" >&2
  return 2
}

# True when the two pictures are the same pixel for pixel; anything that is
# not a clean answer of zero (an error as much as a difference) is false.
pictures_match() {
  local diff
  diff=$(pixel_difference "$1" "$2" 2>/dev/null) && [ "$diff" -eq 0 ]
}

# The comparison above is what every check of a picture stands on, so the
# suite first makes sure that it tells a difference of one pixel, and that a
# missing, broken or cut-off file or a picture of another size is no match.
check_comparison() {
  local dir="$work/comparison" name diff
  run_name=comparison
  mkdir -p "$dir"
  if ! { convert -size 8x8 xc:black "$dir/black.png" &&
    cp "$dir/black.png" "$dir/same.png" &&
    convert "$dir/black.png" -fill white -draw 'point 3,5' "$dir/one-pixel.png" &&
    convert -size 9x8 xc:black "$dir/wider.png" &&
    head -c 60 "$dir/black.png" >"$dir/cut-off.png" &&
    printf 'not a picture\n' >"$dir/garbage.png"; }; then
    fail "could not make the pictures to check the comparison with"
    return 1
  fi
  if diff=$(pixel_difference "$dir/black.png" "$dir/same.png") && [ "$diff" = 0 ] &&
    pictures_match "$dir/black.png" "$dir/same.png"; then
    pass "a copy of a picture compares as 0 differing pixels"
  else
    fail "a copy of a picture compares as '${diff:-an error}'"
  fi
  if diff=$(pixel_difference "$dir/black.png" "$dir/one-pixel.png") && [ "$diff" = 1 ] &&
    ! pictures_match "$dir/black.png" "$dir/one-pixel.png"; then
    pass "one changed pixel compares as 1 differing pixel"
  else
    fail "one changed pixel compares as '${diff:-an error}'"
  fi
  for name in missing garbage cut-off wider; do
    if diff=$(pixel_difference "$dir/black.png" "$dir/$name.png" 2>/dev/null) ||
      pictures_match "$dir/black.png" "$dir/$name.png" ||
      pictures_match "$dir/$name.png" "$dir/black.png"; then
      fail "a $name picture compares as '$diff' instead of as an error"
    else
      pass "a $name picture is no match"
    fi
  done
}

# Starts Xvfb with one screen of the given size on a display number it picks
# itself, and points every program started from here at it and nowhere else.
start_xvfb() {
  local geometry=$1
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/install-deps.sh installs it)"
  need_tools
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  if ! wait_until "$wait_ceiling_s" xvfb_ready; then
    skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  # A Wayland session around the test must not get the window: there is none
  # to be found in a private runtime folder.
  unset WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$XDG_CONFIG_HOME"
  export SDL_AUDIODRIVER=dummy
  unset SDL_VIDEODRIVER
}

# Xvfb writes its display number once it takes connections.
xvfb_ready() {
  [ -s "$work/display" ] && return 0
  kill -0 "$xvfb_pid" 2>/dev/null || return 2
  return 1
}

# Starts openbox on the private server, for what needs a window manager (full
# screen), and waits until it has taken the screen over.
start_openbox() {
  if ! command -v openbox >/dev/null 2>&1; then
    echo "FAIL: openbox is missing (scripts/install-deps.sh installs it)"
    exit 1
  fi
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  if ! wait_until "$wait_ceiling_s" openbox_in_charge; then
    echo "FAIL: openbox did not take the screen over: $(tail -n 3 "$work/openbox.log" | tr '\n' ' ')"
    exit 1
  fi
}

# A window manager names itself on a window of its own that the root window
# points to; openbox does so once it has the screen and answers requests.
openbox_in_charge() {
  local check
  kill -0 "$wm_pid" 2>/dev/null || return 2
  check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null | grep -q '= "Openbox"$'
}

# True while the program runs; a program that has ended but not been waited
# for yet counts as ended.
app_running() {
  local stat
  stat=$(cat "/proc/$app_pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Finds the program's window once it is on the screen; 2 once the program has
# ended without one.
app_window_shown() {
  app_window=$(xdotool search --onlyvisible --pid "$app_pid" --classname gaikaku 2>/dev/null | head -n 1)
  [ -n "$app_window" ] && return 0
  app_running || return 2
  return 1
}

app_window_focused() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$app_window" ]
}

# Starts gaikaku (with the environment assignments given, and after -- the
# program's own arguments) and waits until its window is on the screen and
# has the keyboard.
#   start_app NAME [VAR=VALUE...] [-- ARG...]
start_app() {
  local assignments=() arguments=()
  run_name=$1
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    assignments+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  arguments=("$@")
  sent_keys=""
  keys_on_their_way=no
  app_window=""
  env "${assignments[@]}" "$gaikaku" "${arguments[@]}" >"$work/$run_name.out" 2>"$work/$run_name.err" &
  app_pid=$!
  if ! wait_until "$wait_ceiling_s" app_window_shown; then
    fail "no window: $(tr '\n' ' ' <"$work/$run_name.err")"
    stop_app
    return 1
  fi
  xdotool windowfocus "$app_window" 2>/dev/null
  if ! wait_until "$wait_ceiling_s" app_window_focused; then
    fail "the window did not get the keyboard"
    stop_app
    return 1
  fi
  return 0
}

stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  app_pid=""
  app_window=""
}

# The X key names that type a key script (on standard input): one per line,
# in order. The replay reads the script and names its keys as the trace
# does; only keys typed without Shift are taken (see press_with_alt for why
# a held modifier needs care).
script_keysyms() {
  local names name c
  names=$("$replay" --list-keys -) || return 2
  while IFS= read -r name; do
    case $name in
      enter) echo Return ;;
      up) echo Up ;;
      down) echo Down ;;
      left) echo Left ;;
      right) echo Right ;;
      esc) echo Escape ;;
      bs) echo BackSpace ;;
      tab) echo Tab ;;
      \"?\")
        c=${name:1:1}
        case $c in
          [a-z0-9]) echo "$c" ;;
          " ") echo space ;;
          .) echo period ;;
          -) echo minus ;;
          ,) echo comma ;;
          /) echo slash ;;
          =) echo equal ;;
          \;) echo semicolon ;;
          *) echo "cannot type $name without Shift" >&2; return 2 ;;
        esac ;;
      *) echo "cannot type $name without Shift" >&2; return 2 ;;
    esac
  done <<<"$names"
}

# Types the keys of a key script (given as text) into the window, and keeps
# them for the replay that the picture is held against.
#
# They go without a pause: a key that follows the release of the same key
# within SDL's 2 ms then comes as a repeat of a held key, and the lesson
# takes a repeat as a key like any other, so it gets the same keys either
# way. (xdotool would wait 12 ms between keys unless told otherwise; that
# would only slow the tests.)
send_keys() {
  local script=$1 syms
  if ! syms=$(printf '%s\n' "$script" | script_keysyms); then
    fail "the test's own key script does not translate: $script"
    return 1
  fi
  sent_keys="$sent_keys$script"$'\n'
  [ -n "$syms" ] || return 0
  # shellcheck disable=SC2086
  xdotool key --delay 0 $syms
  keys_on_their_way=yes
}

# Waits until the X server's clock has passed the release of every key sent
# so far by SDL's repeat gap, so that the next press is a press of its own.
# xdotool has finished talking to the server when it exits, so everything it
# sent is stamped by then.
wait_repeat_gap() {
  "$helper" wait-clock "$sdl_repeat_gap_ms" || fail "x11_helper could not read the X server's clock"
}

# Presses keys that belong to the window, not to the lesson (F11, F12): they
# are not part of the replay. The window ignores repeats of these, so each
# press keeps SDL's repeat gap from the keys before it.
press_window_key() {
  local key
  for key in "$@"; do
    wait_repeat_gap
    xdotool key "$key"
  done
}

# Alt+Enter, and waits for the window to take the given geometry.
#
# When the window gets the keyboard (at the start, and whenever the window
# manager moves the focus) SDL sets its modifiers from the keyboard as it is
# at that moment, not as it was when the keys still on their way were typed:
# a modifier held then is applied to them, and one let go too early takes
# the Alt from Alt+Enter. So nothing typed before may still be on its way
# when Alt goes down, and Alt stays down until the window has answered.
press_with_alt() {
  local key=$1 wanted=$2 what=$3 status
  if [ "$keys_on_their_way" = yes ] && ! press_f12_and_wait; then
    fail "$what: F12 got no answer before Alt went down"
    return 1
  fi
  xdotool keydown Alt_L
  wait_repeat_gap
  xdotool key "$key"
  wait_window_geometry "$wanted" "$what"
  status=$?
  xdotool keyup Alt_L
  return "$status"
}

# Writes what gaikaku-replay shows after the given keys (a key script),
# by default the keys sent so far.
expected_picture() {
  local out=$1 keys=${2-$sent_keys} status
  printf '%s' "$keys" >"$work/$run_name.keys"
  "$replay" --png "$out" "$work/$run_name.keys" >/dev/null 2>"$work/$run_name.replay.err"
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    fail "gaikaku-replay failed with status $status: $(cat "$work/$run_name.replay.err")"
    return 1
  fi
}

# The pictures F12 saved in this run, one path a line, in the order of the
# presses: the program reports each one once the file is written and closed.
saved_pictures() {
  sed -n 's/^gaikaku: saved the screen as //p' "$work/$run_name.out" 2>/dev/null
}

# How many F12 presses could not save a picture (one line each).
failed_pictures() {
  grep -c '^gaikaku: could not save the screen: ' "$work/$run_name.err" 2>/dev/null
}

# Every F12 press answered, saved or not.
answered_pictures() {
  echo $(($(saved_pictures | wc -l) + $(failed_pictures)))
}

# True once the number of answered F12 presses has reached the given one.
pictures_answered() {
  [ "$(answered_pictures)" -ge "$1" ] && return 0
  app_running || return 2
  return 1
}

# Presses F12 and waits for the program's answer to it. The picture is taken
# once the lesson has taken every key typed before the press, so the answer
# also says that the lesson has all the keys sent so far.
press_f12_and_wait() {
  local before
  before=$(answered_pictures)
  press_window_key F12
  wait_until "$wait_ceiling_s" pictures_answered $((before + 1)) || return 1
  keys_on_their_way=no
}

# A saved picture must be the picture gaikaku-replay makes from the keys
# (a key script; by default the keys sent so far).
check_saved() {
  local path=$1 what=$2 keys=${3-$sent_keys} expected="$work/$run_name.saved-expected.png"
  expected_picture "$expected" "$keys" || return 1
  judge_same_pixels "$expected" "$path" "$what: ${path##*/}" "gaikaku-replay"
}

# Passes when two pictures have the same pixels, and fails otherwise or when
# they cannot be compared: judge_same_pixels EXPECTED ACTUAL SUBJECT AGAINST,
# where the messages read "SUBJECT differs from AGAINST".
judge_same_pixels() {
  local expected=$1 actual=$2 subject=$3 against=$4 diff
  if ! diff=$(pixel_difference "$expected" "$actual" 2>"$work/$run_name.compare.err"); then
    fail "$subject cannot be held against $against: $(cat "$work/$run_name.compare.err")"
  elif [ "$diff" -ne 0 ]; then
    fail "$subject differs from $against in $diff pixels"
  else
    pass "$subject matches $against pixel for pixel"
  fi
}

# Turns a 640 x 400 picture into what a window of the given size shows: the
# picture at the largest whole scale that fits, centred, on black.
window_view() {
  local picture=$1 width=$2 height=$3 out=$4 scale x y
  scale=$((width / 640 < height / 400 ? width / 640 : height / 400))
  [ "$scale" -lt 1 ] && return 1
  x=$(((width - 640 * scale) / 2))
  y=$(((height - 400 * scale) / 2))
  convert -size "${width}x${height}" xc:black \( "$picture" -sample "$((scale * 100))%" \) \
    -geometry "+$x+$y" -composite "$out"
}

# True once the window shows the given 640 x 400 picture as a window of its
# size shows it; leaves what it found in window_size and window_diff.
window_shows() {
  local expected=$1 shot="$work/$run_name.shot.png" view="$work/$run_name.view.png"
  app_running || return 2
  import -window "$app_window" "$shot" 2>/dev/null || return 1
  window_size=$(identify -format '%wx%h' "$shot" 2>/dev/null) || return 1
  window_view "$expected" "${window_size%x*}" "${window_size#*x}" "$view" || return 1
  window_diff=$(pixel_difference "$view" "$shot" 2>/dev/null) || return 1
  [ "$window_diff" -eq 0 ]
}

# Checks that the lesson has come to what gaikaku-replay draws for the keys
# sent so far, and that the window shows it. F12 says when the lesson has
# taken all the keys, and its picture must be the replay's; the window then
# has to show that picture, and it is looked at until it does.
check_picture() {
  local what=$1 expected="$work/$run_name.expected.png" saved_before picture
  window_size="?"
  window_diff="unknown"
  expected_picture "$expected" || return 1
  saved_before=$(saved_pictures | wc -l)
  if ! press_f12_and_wait; then
    fail "$what: F12 got no answer: $(tr '\n' ' ' <"$work/$run_name.err")"
    return 1
  fi
  if [ "$(saved_pictures | wc -l)" -gt "$saved_before" ]; then
    picture=$(saved_pictures | tail -n 1)
    if ! pictures_match "$expected" "$picture"; then
      check_saved "$picture" "$what: the lesson's own screen"
      return 1
    fi
  fi
  if wait_until "$wait_ceiling_s" window_shows "$expected"; then
    pass "$what: the $window_size window matches gaikaku-replay pixel for pixel"
    return 0
  fi
  cp "$work/$run_name.shot.png" "$work/$run_name.failed-shot.png" 2>/dev/null
  fail "$what: the window differs from gaikaku-replay in $window_diff pixels (window $window_size)"
  return 1
}

# Waits for the program to end by itself, as after the lesson's own end or
# the close button, and checks that it ends with status 0.
wait_exit() {
  local what=$1 status
  if ! wait_until "$exit_ceiling_s" app_ended; then
    fail "$what: still running ${exit_ceiling_s} s later (GAIKAKU_TEST_EXIT_CEILING_S)"
    stop_app
    return 1
  fi
  wait "$app_pid"
  status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    fail "$what: the program ended with status $status: $(tr '\n' ' ' <"$work/$run_name.err")"
    return 1
  fi
  pass "$what: the program ended with status 0"
}

app_ended() {
  ! app_running
}

# Sends WM_DELETE_WINDOW, as the close button does, and checks that the
# program ends with status 0.
close_window() {
  if ! "$helper" close "$app_window"; then
    fail "x11_helper could not send the close message"
    stop_app
    return 1
  fi
  wait_exit "closing the window"
}

# The window's size and place on the screen as "WIDTHxHEIGHT+X+Y".
window_geometry() {
  xwininfo -id "$app_window" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { print w "x" h "+" x "+" y }'
}

# True once the window's geometry fits the pattern; leaves it in geometry.
window_has_geometry() {
  geometry=$(window_geometry)
  # shellcheck disable=SC2053
  [[ $geometry == $1 ]] && return 0
  app_running || return 2
  return 1
}

# Waits for the window to take the given size ("WIDTHxHEIGHT"), anywhere.
wait_window_size() {
  wait_window_geometry "$1+*" "$2"
}

# Waits for the window to take the given geometry (a pattern as for [[ == ]]).
wait_window_geometry() {
  local wanted=$1 what=$2
  geometry=""
  if wait_until "$wait_ceiling_s" window_has_geometry "$wanted"; then
    pass "$what: the window is $geometry"
    return 0
  fi
  fail "$what: the window is $geometry, not $wanted"
  return 1
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "every check passed"
  exit 0
}
