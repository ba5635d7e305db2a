#!/bin/bash
# The window's own keys on a private Xvfb under openbox: F11 and Alt+Enter
# switch full screen on and off, F12 saves the screen as gaikaku-replay would
# draw it, a resized window keeps whole-number scaling, and none of these keys
# ever reaches the lesson, which the pictures show: each must match
# gaikaku-replay run on the lesson's keys alone.
#
#   fullscreen_test.sh GAIKAKU GAIKAKU_REPLAY X11_HELPER

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
# shellcheck source=common.sh
. "$here/common.sh"

# 1400 x 1050 holds the screen twice over with room to spare on both axes, so
# full screen shows black borders all round.
screen_size=1400x1050
start_xvfb "$screen_size"
start_openbox

pictures="$HOME/Bilder"
mkdir -p "$pictures"
# shellcheck disable=SC2016
printf '%s\n' '# written by the test' 'XDG_DESKTOP_DIR="$HOME/Desktop"' 'XDG_PICTURES_DIR="$HOME/Bilder"' \
  >"$XDG_CONFIG_HOME/user-dirs.dirs"

# Full screen covers exactly the screen.
full_screen="$screen_size+0+0"

# A saved picture is named by the local time of the press, with -2, -3 and
# so on for more in the same second, and lies in the XDG pictures folder.
check_saved_name() {
  local path=$1 what=$2 name=${1##*/}
  if [ "${path%/*}" != "$pictures" ] || [ ! -f "$path" ]; then
    fail "$what: the picture went to $path, not into $pictures"
  elif [[ $name =~ ^gaikaku-[0-9]{8}-[0-9]{6}(-[1-9][0-9]*)?\.png$ ]]; then
    pass "$what: saved $name in the XDG pictures folder"
  else
    fail "$what: saved a file named $name"
  fi
}

# Waits until the run has reported the given number of saved pictures.
wait_saved_count() {
  wait_until "$wait_ceiling_s" saved_count_reached "$1"
}

# shellcheck disable=SC2317 # called through wait_until
saved_count_reached() {
  [ "$(saved_pictures | wc -l)" -ge "$1" ] && return 0
  app_running || return 2
  return 1
}

if start_app full-screen; then
  wait_window_size 1280x800 "at the start, scale 2"
  # Alt+Enter in the middle of a typed angle: were it Enter, 9 would be taken.
  send_keys 'space "9"'
  press_with_alt Return "$full_screen" "Alt+Enter"
  send_keys '"0" enter up*20'
  check_picture "full screen, scale 2, centred on black"
  press_window_key F11
  wait_window_size 1280x800 "F11 again"
  # Alt+Enter in the middle of a side: were it Enter, the side would be fixed.
  send_keys 'up*10'
  press_window_key F11
  wait_window_geometry "$full_screen" "F11"
  send_keys 'up*5'
  press_with_alt Return "1280x800+*" "Alt+Enter again"
  press_with_alt Return "$full_screen" "Alt+Enter once more"
  send_keys 'up*5'
  check_picture "full screen after switching mid-side"

  # F12 amid keys that arrive all at once, as they do when the program is
  # busy: the picture waits until the lesson has taken the keys before F12,
  # and the keys after F12 wait for the picture.
  saved_before=$(saved_pictures | wc -l)
  kill -STOP "$app_pid"
  send_keys 'enter "90" enter up*30'
  keys_before_f12=$sent_keys
  press_window_key F12
  send_keys 'up*6'
  kill -CONT "$app_pid"
  if wait_saved_count $((saved_before + 1)); then
    amid=$(saved_pictures | sed -n "$((saved_before + 1))p")
    check_saved_name "$amid" "F12 amid keys"
    check_saved "$amid" "F12 amid keys" "$keys_before_f12"
  else
    fail "F12 saved nothing: $(tr '\n' ' ' <"$work/$run_name.err")"
  fi
  check_picture "full screen after F12"

  # Two F12 with keys between them that change the screen: two new files of
  # their own names, each the screen of its own moment, so that the second
  # has not been written over the first. Whether the two land in one second
  # (the second then gets -2) is up to the clock; picture_saver_test checks
  # that rule without one.
  saved_before=$(saved_pictures | wc -l)
  keys_first=$sent_keys
  expected_picture "$work/$run_name.first.png" "$keys_first"
  press_window_key F12
  send_keys 'up*3'
  press_window_key F12
  expected_picture "$work/$run_name.second.png"
  if pictures_match "$work/$run_name.first.png" "$work/$run_name.second.png"; then
    fail "the keys between the two F12 leave the screen as it was; the test cannot tell the pictures apart"
  fi
  if wait_saved_count $((saved_before + 2)); then
    first=$(saved_pictures | sed -n "$((saved_before + 1))p")
    second=$(saved_pictures | sed -n "$((saved_before + 2))p")
    if [ "$first" != "$second" ]; then
      pass "two F12 made two files: ${first##*/} and ${second##*/}"
    else
      fail "two F12 both reported ${first##*/}"
    fi
    check_saved_name "$first" "first of two F12"
    check_saved_name "$second" "second of two F12"
    check_saved "$first" "first of two F12" "$keys_first"
    check_saved "$second" "second of two F12"
  else
    fail "two more F12 did not save two more pictures: $(saved_pictures | tr '\n' ' ')"
  fi

  press_window_key F11
  wait_window_size 1280x800 "F11 back to the window"
  check_picture "back in the window"
  close_window

  # Every picture reported is in the folder, and nothing else is.
  in_folder=$(find "$pictures" -mindepth 1 -maxdepth 1 | LC_ALL=C sort)
  if [ "$in_folder" = "$(saved_pictures | LC_ALL=C sort)" ]; then
    pass "the pictures folder holds the $(saved_pictures | wc -l) pictures reported, and nothing else"
  else
    fail "the pictures folder holds: $(echo "$in_folder" | tr '\n' ' ')"
  fi
fi

# A picture that cannot be saved is reported in one line on standard error
# and leaves the screen alone. Then the window is resized by hand: it keeps
# whole-number scaling, centred on black.
if start_app resize HOME="$work/no-such-home"; then
  send_keys 'space "6"'
  press_window_key F12
  send_keys '"0" enter up*20'
  wait_until "$wait_ceiling_s" pictures_answered 1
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
  close_window
fi

finish
