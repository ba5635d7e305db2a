#!/bin/bash
# gaikaku --play on a private Xvfb under openbox: the window types a key
# script, or the keys a saved picture carries, and comes to the picture
# gaikaku-replay draws from them; the lesson then goes on from the keyboard,
# and Esc hands it over early. F12 pressed in the real window at every kind
# of wait saves a picture that gaikaku-replay draws again, pixel for pixel,
# from the keys it carries. The teacher's step pauses at a prompt or a fixed
# side, and End types the rest, to the replay's picture.
#
#   play_test.sh GAIKAKU GAIKAKU_REPLAY X11_HELPER

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
# shellcheck source=common.sh
. "$here/common.sh"

start_xvfb 1400x1050
start_openbox
square_file="$here/../../examples/square.keys"
square=$(cat "$square_file")

# True once the program has said it typed every key of its file; 2 once it
# has ended without.
played_all() {
  grep -q '^gaikaku: typed every key of ' "$work/$run_name.out" 2>/dev/null && return 0
  app_running || return 2
  return 1
}

stopped_playing() {
  grep -q '^gaikaku: stopped typing the keys of ' "$work/$run_name.out" 2>/dev/null && return 0
  app_running || return 2
  return 1
}

# The keys a saved picture carries, one a line, as gaikaku-replay lists them.
listed_keys() {
  "$replay" --list-keys "$1" 2>>"$work/$run_name.replay.err"
}

# gaikaku-replay, run on a saved picture, must draw that very picture.
check_replays_itself() {
  local picture=$1 what=$2 drawn="$work/$run_name.redrawn.png" status
  "$replay" --png "$drawn" "$picture" >/dev/null 2>"$work/$run_name.replay.err"
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    fail "$what: gaikaku-replay cannot draw ${picture##*/} again (status $status): $(cat "$work/$run_name.replay.err")"
  else
    judge_same_pixels "$picture" "$drawn" "$what: the replay of ${picture##*/}" "the picture"
  fi
}

# Presses F12, waits for the picture and leaves its path in picture.
save_picture() {
  picture=""
  if ! press_f12_and_wait; then
    fail "$1: F12 got no answer: $(tr '\n' ' ' <"$work/$run_name.err")"
    return 1
  fi
  picture=$(saved_pictures | tail -n 1)
  [ -n "$picture" ] || { fail "$1: F12 saved nothing: $(tr '\n' ' ' <"$work/$run_name.err")"; return 1; }
}

# A key script played eight times faster than the class's pace (F5 thrice)
# comes to the replay's picture, and the keyboard goes on from there.
if start_app play-script -- --play "$square_file"; then
  press_window_key F5 F5 F5
  if wait_until "$wait_ceiling_s" played_all; then
    pass "square.keys: every key typed"
    sent_keys="$square"$'\n'
    check_picture "square.keys played to the quit prompt"
    send_keys '"9" space "45" enter up*20'
    check_picture "the lesson goes on from the keyboard after the playback"
  else
    fail "square.keys: the playback did not end: $(tr '\n' ' ' <"$work/$run_name.out")"
  fi
  close_window
fi

# F12 at every kind of wait: amid a side, at the angle prompt, at the quit
# prompt after a closed path, and on the instruction screen and amid a side
# of a new attempt. Each picture carries the keys that drew it.
pictures_of_run=()
if start_app pictures; then
  for step in 'space "90" enter up*20:amid a side' 'up*30 enter:at the angle prompt' \
    '"90" enter up*50 enter "90" enter up*50 enter "90" enter up*50:at the quit prompt after a closed path' \
    '"9":on the instruction screen of a new attempt' 'space "72" enter up*10:amid a side of a new attempt'; do
    send_keys "${step%%:*}"
    save_picture "${step#*:}" || continue
    check_saved "$picture" "${step#*:}"
    check_replays_itself "$picture" "${step#*:}"
    pictures_of_run+=("$picture")
  done
  close_window
fi

# A saved picture played in the window comes to that picture.
if [ "${#pictures_of_run[@]}" -gt 0 ]; then
  last_picture=${pictures_of_run[-1]}
  if start_app play-picture -- --play "$last_picture"; then
    press_window_key F5 F5 F5
    if wait_until "$wait_ceiling_s" played_all; then
      pass "${last_picture##*/}: every key typed"
      if save_picture "played picture" && pictures_match "$last_picture" "$picture"; then
        pass "the played picture comes to ${last_picture##*/}, 0 differing pixels"
      else
        fail "the played picture differs from ${last_picture##*/}"
      fi
    else
      fail "${last_picture##*/}: the playback did not end: $(tr '\n' ' ' <"$work/$run_name.out")"
    fi
    close_window
  fi
fi

# Esc ends the playback wherever it is; what was typed is the lesson's, the
# keyboard's keys come after it.
if start_app play-stopped -- --play "$square_file"; then
  press_window_key F5 Escape
  if wait_until "$wait_ceiling_s" stopped_playing; then
    pass "Esc stops the playback"
    if save_picture "after Esc"; then
      before=$picture
      check_replays_itself "$before" "after Esc"
      send_keys 'up*3'
      if save_picture "the keyboard after Esc"; then
        check_replays_itself "$picture" "the keyboard after Esc"
        if [ "$(listed_keys "$picture")" = "$(listed_keys "$before"; printf 'up\nup\nup')" ]; then
          pass "the keys typed after Esc follow the played ones"
        else
          fail "the keys of ${picture##*/} are not those of ${before##*/} and three up arrows"
        fi
      fi
    fi
  else
    fail "Esc: the playback goes on: $(tr '\n' ' ' <"$work/$run_name.out")"
  fi
  close_window
fi

# The window's title, which says what the playback does.
window_title() {
  xprop -id "$app_window" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# True once the title says the playback is paused.
title_says_paused() {
  window_title | grep -q '一時停止中' && return 0
  app_running || return 2
  return 1
}

# The keys of the square after which a step pauses: the first prompt, then
# each side fixed (a side is "90" enter up*50 enter, 54 keys).
square_side_keys=54
is_step_end() {
  [ "$1" -eq 1 ] || { [ "$1" -gt 1 ] && [ $((($1 - 1) % square_side_keys)) -eq 0 ]; }
}

# True once an F12 picture carries exactly $1 keys; 2 once it carries more,
# or F12 gets no answer. Leaves the picture in picture.
picture_has_keys() {
  local count
  save_picture "a step under way" || return 2
  count=$(listed_keys "$picture" | wc -l)
  [ "$count" -eq "$1" ] && return 0
  [ "$count" -gt "$1" ] && { fail "the step went on to $count keys, past $1"; return 2; }
  return 1
}

# The right arrow plays on to the next prompt or fixed side and pauses
# there; one more step is one side more; End then types every key left at
# once, and the lesson comes to the replay's picture of the whole script.
if start_app play-stepped -- --play "$square_file"; then
  press_window_key Right
  if wait_until "$wait_ceiling_s" title_says_paused && save_picture "after a step"; then
    stepped=$(listed_keys "$picture" | wc -l)
    if is_step_end "$stepped"; then
      pass "the right arrow paused after $stepped keys, at a prompt or a fixed side"
      check_replays_itself "$picture" "after a step"
      next=$((stepped == 1 ? 1 + square_side_keys : stepped + square_side_keys))
      press_window_key F5 F5 F5 Right
      if wait_until "$wait_ceiling_s" picture_has_keys "$next"; then
        pass "one step more is one side more: $next keys"
      else
        fail "the second step did not pause after $next keys"
      fi
    else
      fail "the step paused after $stepped keys, neither at a prompt nor at a fixed side"
    fi
    press_window_key End
    if wait_until "$wait_ceiling_s" played_all; then
      pass "End typed every key left"
      sent_keys="$square"$'\n'
      check_picture "square.keys stepped, then to the end"
    else
      fail "End: the playback did not end: $(tr '\n' ' ' <"$work/$run_name.out")"
    fi
  else
    fail "the right arrow did not pause the playback: title '$(window_title)'"
  fi
  close_window
fi

finish
