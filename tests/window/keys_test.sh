#!/bin/bash
# The keyboard of the real window on a private Xvfb under openbox: a key
# whose character only the layout knows (Shift with a digit) is taken for no
# key at all, never for the digit; the keypad types digits with Num Lock on
# and moves the line like the arrows with it off; and F12 says in the title
# what became of the picture, then gives the caption back.
#
#   keys_test.sh GAIKAKU GAIKAKU_REPLAY X11_HELPER

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
# shellcheck source=common.sh
. "$here/common.sh"

start_xvfb 1400x1050
start_openbox
square=$(cat "$here/../../examples/square.keys")
caption="多角形の外角"

# Presses X keys that the key script words cannot name (Shift held, the
# keypad), and keeps the keys the lesson should get from them, as a key
# script, for the replay. Nothing typed before may still be on its way: when
# a modifier goes down, SDL reads the state of the keyboard for the keys it
# has not taken yet (see press_with_alt in common.sh).
press_raw() {
  local script=$1
  shift
  if [ "$keys_on_their_way" = yes ] && ! press_f12_and_wait; then
    fail "F12 got no answer before: $*"
    return 1
  fi
  sent_keys="$sent_keys$script"$'\n'
  wait_repeat_gap
  xdotool key --delay 0 "$@"
  keys_on_their_way=yes
}

window_title() {
  xprop -id "$app_window" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# True once the title is the given one; leaves it in title.
title_is() {
  title=$(window_title)
  [ "$title" = "$1" ] && return 0
  app_running || return 2
  return 1
}

# Shift+1 is "!" on most layouts and "1" on some; either way it is not a key
# the window can name without the layout, so the quit prompt must not end
# the lesson on it, nor start again on Shift+9.
if start_app shifted; then
  send_keys "$square"
  press_raw "" shift+1 shift+9 shift+minus
  check_picture "Shift+1, Shift+9 and Shift+minus at the quit prompt"
  if app_running; then
    pass "Shift+1 at the quit prompt: the lesson goes on"
  else
    fail "Shift+1 at the quit prompt ended the lesson"
  fi
  send_keys '"1"'
  wait_exit "1 at the quit prompt"
fi

# Num Lock is off on a fresh server: the keypad's 8 and 2 are the arrows.
# For the keypad's digits xdotool would press Num Lock before and after each
# one; two of its presses within 2 ms read to SDL as one held key, and its
# Num Lock state would go astray. So Num Lock is switched on for the digits
# and off again after them, each time as a key of its own.
keypad_digits() {
  local script=$1
  shift
  press_raw "" Num_Lock
  press_raw "$script" "$@"
  press_raw "" Num_Lock
}

if start_app keypad; then
  send_keys 'space'
  keypad_digits '"90"' KP_9 KP_0
  press_raw 'enter' KP_Enter
  # The keysyms are words of their own, one a press.
  # shellcheck disable=SC2046
  press_raw 'up*30 down*5' $(printf 'KP_Up %.0s' $(seq 30)) $(printf 'KP_Down %.0s' $(seq 5))
  check_picture "keypad arrows without Num Lock, keypad digits with it"
  # A square of sides of 25 presses, the rest of it from the keypad too.
  side=$(printf 'KP_Up %.0s' $(seq 25))
  for _ in 1 2 3; do
    press_raw 'enter' KP_Enter
    keypad_digits '"90"' KP_9 KP_0
    # shellcheck disable=SC2086
    press_raw 'enter up*25' KP_Enter $side
  done
  check_picture "a square drawn from the keypad, at the quit prompt"
  # With Num Lock on, the keys xdotool names by their arrows are digits: the
  # keypad's 9 (Page Up) starts again.
  press_raw "" Num_Lock
  press_raw '"9"' KP_Prior
  check_picture "the keypad's 9 with Num Lock at the quit prompt"
  close_window
fi

# F12 tells the student where the picture went, in the title, and the
# caption comes back by itself.
if start_app notice; then
  send_keys 'space "90" enter up*10'
  check_picture "a side under way"
  name=$(saved_pictures | tail -n 1)
  name=${name##*/}
  if wait_until "$wait_ceiling_s" title_is "$caption ｜ 画面を保存しました: $name"; then
    pass "F12: the title names $name"
  else
    fail "F12: the title is '$title', not the name of $name"
  fi
  if wait_until "$wait_ceiling_s" title_is "$caption"; then
    pass "F12: the caption is back"
  else
    fail "F12: the title stays '$title'"
  fi
  close_window
fi

finish
