# shellcheck shell=bash
# Shared by the window tests: a private X server, the program in it, keys
# typed into its window, and the window's picture held against what
# gaikaku-replay draws for the same keys. Sourced by bash scripts called as
#
#   SCRIPT GAIKAKU GAIKAKU_REPLAY X11_HELPER
#
# Exit status: 0 every check passed, 1 one failed, 77 no X server could be
# started (CTest reports a skip).

set -u

gaikaku=$1
replay=$2
helper=$3

# Between two keystrokes. SDL takes a press that follows the release of the
# same key within 2 ms for a held key's repeat; F11 and F12 ignore repeats, so
# the keys are kept further apart than that.
key_delay_ms=8
# How long a picture may take to settle, and how long it then has to stay.
settle_timeout_s=10
settle_hold_s=0.3

failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/gaikaku-window-test.XXXXXX")
xvfb_pid=""
wm_pid=""
app_pid=""
app_window=""
sent_keys=""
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

# Milliseconds since 1970, without starting a process where bash can tell.
now_ms() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local us=${EPOCHREALTIME/[.,]/}
    echo $(( us / 1000 ))
  else
    echo $(( $(date +%s%N) / 1000000 ))
  fi
}

need_tools() {
  local tool
  for tool in xdotool xwininfo import convert compare identify; do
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

# Starts Xvfb with one screen of the given size on a display number it picks
# itself, and points every program started from here at it and nowhere else.
start_xvfb() {
  local geometry=$1
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/install-deps.sh installs it)"
  need_tools
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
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

# The stand-in window manager, for what needs one (full screen).
start_wm() {
  "$helper" wm >"$work/wm.out" 2>"$work/wm.log" &
  wm_pid=$!
  for _ in $(seq 50); do
    grep -q ready "$work/wm.out" 2>/dev/null && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: the stand-in window manager did not start: $(cat "$work/wm.log")"
  exit 1
}

# Starts gaikaku (with the environment assignments given) and waits until its
# window is on the screen and has the keyboard.
start_app() {
  run_name=$1
  shift
  sent_keys=""
  app_window=""
  env "$@" "$gaikaku" >"$work/$run_name.out" 2>"$work/$run_name.err" &
  app_pid=$!
  for _ in $(seq 100); do
    app_window=$(xdotool search --onlyvisible --pid "$app_pid" --classname gaikaku 2>/dev/null | head -n 1)
    [ -n "$app_window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$app_window" ]; then
    fail "no window within 10 s: $(tr '\n' ' ' <"$work/$run_name.err")"
    stop_app
    return 1
  fi
  xdotool windowfocus --sync "$app_window" 2>/dev/null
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

# The X key names that type a key script: one per line, in order.
script_keysyms() {
  awk '
    function charsym(c) {
      if (c ~ /^[A-Za-z0-9]$/) return c
      if (c in punctuation) return punctuation[c]
      print "cannot type \"" c "\" through xdotool" > "/dev/stderr"
      failed = 1
      exit 2
    }
    BEGIN {
      split("enter Return up Up down Down left Left right Right esc Escape space space bs BackSpace tab Tab", n, " ")
      for (i = 1; i < 18; i += 2) names[n[i]] = n[i + 1]
      punctuation[" "] = "space"; punctuation["."] = "period"; punctuation["-"] = "minus"
      punctuation["+"] = "plus"; punctuation[","] = "comma"; punctuation["/"] = "slash"
      punctuation["*"] = "asterisk"; punctuation["="] = "equal"; punctuation["_"] = "underscore"
      punctuation["!"] = "exclam"; punctuation[":"] = "colon"; punctuation[";"] = "semicolon"
      punctuation["("] = "parenleft"; punctuation[")"] = "parenright"; punctuation["?"] = "question"
    }
    { source = source $0 "\n" }
    END {
      if (failed) exit 2
      i = 1; len = length(source)
      while (i <= len) {
        c = substr(source, i, 1)
        if (c ~ /[ \t\r\n]/) { i++; continue }
        if (c == "#") { while (i <= len && substr(source, i, 1) != "\n") i++; continue }
        count = 0
        if (c == "\"") {
          i++
          while (i <= len) {
            c = substr(source, i, 1)
            if (c == "\"") { i++; break }
            if (c == "\\") { i++; c = substr(source, i, 1) }
            syms[count++] = charsym(c)
            i++
          }
        } else {
          name = ""
          while (i <= len && substr(source, i, 1) !~ /[ \t\r\n*#]/) { name = name substr(source, i, 1); i++ }
          if (!(name in names)) { print "unknown key \"" name "\"" > "/dev/stderr"; exit 2 }
          syms[count++] = names[name]
        }
        repeat = 1
        if (substr(source, i, 1) == "*") {
          i++; repeat = 0
          while (substr(source, i, 1) ~ /[0-9]/) { repeat = repeat * 10 + substr(source, i, 1); i++ }
        }
        for (r = 0; r < repeat; r++) for (k = 0; k < count; k++) print syms[k]
      }
    }'
}

# Types the keys of a key script (given as text) into the window, and keeps
# them for the replay that the picture is held against.
send_keys() {
  local script=$1 syms
  if ! syms=$(printf '%s\n' "$script" | script_keysyms); then
    fail "the test's own key script does not translate: $script"
    return 1
  fi
  sent_keys="$sent_keys$script"$'\n'
  # shellcheck disable=SC2086
  [ -n "$syms" ] && xdotool key --delay "$key_delay_ms" $syms
  return 0
}

# Presses keys that belong to the window, not to the lesson (F11, alt+Return,
# F12): they are not part of the replay.
press_window_key() {
  xdotool key --delay 50 "$@"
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

# The number of pixels in which two pictures differ (compare prints it).
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'
}

# Turns a 640 x 400 picture into what a window of the given size shows: the
# picture at the largest whole scale that fits, centred, on black.
window_view() {
  local picture=$1 width=$2 height=$3 out=$4 scale x y
  scale=$(( width / 640 < height / 400 ? width / 640 : height / 400 ))
  [ "$scale" -lt 1 ] && return 1
  x=$(( (width - 640 * scale) / 2 ))
  y=$(( (height - 400 * scale) / 2 ))
  convert -size "${width}x${height}" xc:black \( "$picture" -sample "$((scale * 100))%" \) \
    -geometry "+$x+$y" -composite "$out"
}

capture() {
  import -window "$app_window" "$1" 2>/dev/null
}

# Waits until the window shows what gaikaku-replay draws for the keys sent so
# far, and still shows it a moment later; then it counts as settled.
check_picture() {
  local what=$1 expected="$work/$run_name.expected.png" shot="$work/$run_name.shot.png"
  local view="$work/$run_name.view.png" deadline size width height diff=unknown
  expected_picture "$expected" || return 1
  deadline=$(( $(now_ms) + settle_timeout_s * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if capture "$shot"; then
      size=$(identify -format '%w %h' "$shot")
      width=${size% *}
      height=${size#* }
      if window_view "$expected" "$width" "$height" "$view"; then
        diff=$(differing_pixels "$view" "$shot")
        if [ "$diff" = 0 ]; then
          sleep "$settle_hold_s"
          capture "$shot" && diff=$(differing_pixels "$view" "$shot")
          if [ "$diff" = 0 ]; then
            pass "$what: the ${width}x${height} window matches gaikaku-replay pixel for pixel"
            return 0
          fi
        fi
      fi
    fi
    sleep 0.1
  done
  cp "$shot" "$work/$run_name.failed-shot.png" 2>/dev/null
  fail "$what: the window differs from gaikaku-replay in $diff pixels (window ${width:-?}x${height:-?})"
  return 1
}

# Waits for the program to end by itself, as after the lesson's own end, and
# checks that it ends with status 0 within the given milliseconds of start.
wait_exit_within() {
  local start=$1 limit_ms=$2 what=$3 elapsed status
  while kill -0 "$app_pid" 2>/dev/null; do
    [ $(( $(now_ms) - start )) -gt 3000 ] && break
    sleep 0.005
  done
  elapsed=$(( $(now_ms) - start ))
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "$what: still running 3 s later"
    stop_app
    return 1
  fi
  wait "$app_pid"
  status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    fail "$what: the program ended with status $status: $(tr '\n' ' ' <"$work/$run_name.err")"
  elif [ "$elapsed" -gt "$limit_ms" ]; then
    fail "$what: the program took ${elapsed} ms to end (at most ${limit_ms} ms)"
  else
    pass "$what: the program ended with status 0 after ${elapsed} ms"
  fi
}

# Sends WM_DELETE_WINDOW, as the close button does, and checks that the
# program ends with status 0 within the given milliseconds.
close_window_within() {
  local limit_ms=$1 start
  start=$(now_ms)
  "$helper" close "$app_window"
  wait_exit_within "$start" "$limit_ms" "closing the window"
}

# The window's size and place on the screen as "WIDTHxHEIGHT+X+Y".
window_geometry() {
  xwininfo -id "$app_window" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { print w "x" h "+" x "+" y }'
}

# Waits up to 5 s for the window to take the given size ("WIDTHxHEIGHT").
wait_window_size() {
  local wanted=$1 what=$2 geometry=""
  for _ in $(seq 50); do
    geometry=$(window_geometry)
    [ "${geometry%%+*}" = "$wanted" ] && { pass "$what: the window is $geometry"; return 0; }
    sleep 0.1
  done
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
