#!/bin/bash
# The lesson in a real SDL window on a private Xvfb without a window manager:
# keys typed into the window must give the picture gaikaku-replay draws for the
# same keys, pixel for pixel, and closing the window at any kind of wait must
# end the program with status 0. (How long closing takes is measured by make
# measure-window.)
#
#   window_test.sh GAIKAKU GAIKAKU_REPLAY X11_HELPER

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
# shellcheck source=common.sh
. "$here/common.sh"

# Every picture check of both window tests stands on the comparison.
check_comparison

start_xvfb 1280x1024
square=$(cat "$here/../../examples/square.keys")

# One run for every kind of wait the lesson has, each ended by the close
# button: the instruction screen, a half-typed angle, a side under way, and
# the quit prompt after the closed square.
if start_app instruction; then
  check_picture "instruction screen"
  close_window
fi
if start_app mid-line; then
  send_keys 'space "12"'
  check_picture "angle prompt with 12 typed"
  close_window
fi
if start_app mid-side; then
  send_keys 'space "90" enter up*10'
  check_picture "side being stretched"
  close_window
fi
if start_app square; then
  send_keys "$square"
  check_picture "examples/square.keys at the quit prompt"
  close_window
fi

# An angle of 180 or more is asked again; Backspace takes back what it reaches.
if start_app refused; then
  send_keys 'space "200" enter "9" bs "45" enter up*30 enter "12x" bs bs "20" enter up*20'
  check_picture "refused angle and Backspace"
  close_window
fi

# What is not a number beeps and clears the line, through the real keyboard
# path as well: text input, the Enter key and Backspace. The row after the
# prompt has room for 6 characters, so the long line is cut to 123456, which
# is refused as 180 or more.
if start_app bad-input; then
  send_keys 'space "abc" enter enter "nan" enter "inf" enter "1e39" enter "--5" enter'
  send_keys '"1234567890" enter bs*3 "7" bs*4 "60" enter up*20 enter'
  send_keys '"x" enter " " enter "-" enter "." enter "1e" enter "0x10" enter "90" enter up*15'
  check_picture "bad input at the angle prompt"
  close_window
fi

# Without a sound device the lesson runs all the same, and ends by its own
# quit prompt.
if start_app no-sound SDL_AUDIODRIVER=nosuchdriver; then
  send_keys "$square"
  check_picture "square without sound"
  send_keys '"1"'
  wait_exit "answering 1 at the quit prompt"
fi

finish
