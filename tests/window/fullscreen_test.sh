#!/bin/bash
# The window's own keys on a private Xvfb with a stand-in window manager:
# F11 and Alt+Enter switch full screen on and off, F12 saves the screen as
# gaikaku-replay would draw it, a resized window keeps whole-number scaling,
# and none of these keys ever reaches the lesson, which the pictures show:
# each must match gaikaku-replay run on the lesson's keys alone.
#
#   fullscreen_test.sh GAIKAKU GAIKAKU_REPLAY X11_HELPER

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

# 1400 x 1050 holds the screen twice over with room to spare on both axes, so
# full screen shows black borders all round.
start_xvfb 1400x1050
start_wm

pictures="$HOME/Bilder"
mkdir -p "$pictures"
# shellcheck disable=SC2016
printf '%s\n' '# written by the test' 'XDG_DESKTOP_DIR="$HOME/Desktop"' 'XDG_PICTURES_DIR="$HOME/Bilder"' \
  >"$XDG_CONFIG_HOME/user-dirs.dirs"

# The saved pictures, one name a line.
saved() {
  find "$pictures" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort
}

# Waits up to 5 s for the pictures folder to hold the given number of files.
wait_saved_count() {
  local wanted=$1
  for _ in $(seq 50); do
    [ "$(saved | wc -l)" -eq "$wanted" ] && return 0
    sleep 0.1
  done
  return 1
}

# A saved picture must be the picture gaikaku-replay makes from the keys
# (a key script; by default the keys sent so far).
check_saved() {
  local name=$1 what=$2 keys=${3-$sent_keys} expected="$work/$run_name.saved-expected.png" diff
  expected_picture "$expected" "$keys" || return 1
  diff=$(differing_pixels "$expected" "$pictures/$name")
  if [ "$(identify -format '%w %h' "$pictures/$name" 2>/dev/null)" != "640 400" ]; then
    fail "$what: $name is not a 640 x 400 picture"
  elif [ "$diff" != 0 ]; then
    fail "$what: $name differs from gaikaku-replay in $diff pixels"
  else
    pass "$what: $name matches gaikaku-replay pixel for pixel"
  fi
}

if start_app full-screen; then
  wait_window_size 1280x800 "at the start, scale 2"
  # Alt+Enter in the middle of a typed angle: were it Enter, 9 would be taken.
  send_keys 'space "9"'
  press_window_key alt+Return
  wait_window_size 1400x1050 "Alt+Enter"
  send_keys '"0" enter up*20'
  check_picture "full screen, scale 2, centred on black"
  press_window_key F11
  wait_window_size 1280x800 "F11 again"
  # Alt+Enter in the middle of a side: were it Enter, the side would be fixed.
  send_keys 'up*10'
  press_window_key F11
  wait_window_size 1400x1050 "F11"
  send_keys 'up*5'
  press_window_key alt+Return
  wait_window_size 1280x800 "Alt+Enter again"
  press_window_key alt+Return
  wait_window_size 1400x1050 "Alt+Enter once more"
  send_keys 'up*5'
  check_picture "full screen after switching mid-side"

  # F12 amid keys that arrive all at once, as they do when the program is
  # busy: the picture waits until the lesson has taken the keys before F12,
  # and the keys after F12 wait for the picture.
  kill -STOP "$app_pid"
  send_keys 'enter "90" enter up*30'
  keys_before_f12=$sent_keys
  press_window_key F12
  send_keys 'up*6'
  kill -CONT "$app_pid"
  if wait_saved_count 1; then
    first=$(saved)
    case $first in
      gaikaku-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].png)
        pass "F12 saved $first in the XDG pictures folder";;
      *) fail "F12 saved a file named $first";;
    esac
    check_saved "$first" "F12 amid keys" "$keys_before_f12"
  else
    fail "F12 saved nothing in $pictures within 5 s: $(tr '\n' ' ' <"$work/$run_name.err")"
  fi
  check_picture "full screen after F12"

  # Two F12 in one second: the second gets -2 and the first stays as it was.
  to_next_second=$(( 999 - $(now_ms) % 1000 ))
  sleep "0.$(printf '%03d' "$to_next_second")"
  press_window_key F12 F12
  if wait_saved_count 3; then
    stamp=$(saved | grep -v -x "${first:-none}" | head -n 1)
    stamp=${stamp%.png}
    stamp=${stamp%-2}
    if [ "$(saved | grep -c "^$stamp")" -eq 2 ] && [ -f "$pictures/$stamp.png" ] && [ -f "$pictures/$stamp-2.png" ]; then
      pass "two F12 in one second made $stamp.png and $stamp-2.png"
      check_saved "$stamp.png" "first F12 of the second"
      check_saved "$stamp-2.png" "second F12 of the second"
    else
      fail "two F12 in one second made: $(saved | tr '\n' ' ')"
    fi
  else
    fail "two more F12 did not make two more files: $(saved | tr '\n' ' ')"
  fi

  press_window_key F11
  wait_window_size 1280x800 "F11 back to the window"
  check_picture "back in the window"
  close_window_within 500
fi

# A picture that cannot be saved is reported in one line on standard error
# and leaves the screen alone. Then the window is resized by hand: it keeps
# whole-number scaling, centred on black.
if start_app resize HOME="$work/no-such-home"; then
  send_keys 'space "6"'
  press_window_key F12
  send_keys '"0" enter up*20'
  for _ in $(seq 50); do
    [ -s "$work/$run_name.err" ] && break
    sleep 0.1
  done
  if [ "$(wc -l <"$work/$run_name.err")" -eq 1 ] &&
    grep -q "^gaikaku: could not save the screen: $work/no-such-home/gaikaku-.*\.png: No such file or directory$" \
      "$work/$run_name.err"; then
    pass "a failed F12 is one line on standard error: $(cat "$work/$run_name.err")"
  else
    fail "a failed F12 reported: $(cat "$work/$run_name.err")"
  fi
  check_picture "after a failed F12"
  for size in 1000x700 1301x851 700x500; do
    xdotool windowsize "$app_window" "${size%x*}" "${size#*x}"
    wait_window_size "$size" "resized"
    check_picture "resized to $size"
  done
  close_window_within 500
fi

finish
