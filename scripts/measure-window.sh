#!/bin/sh
# Measures the window program on a private Xvfb server (1920 x 1080, openbox
# as the window manager) and prints every figure next to that of
# bench/minimal_surface, the least an SDL2 program can do to show the screen
# the way gaikaku does (the window's own pixels, no graphics driver), measured
# in the same run, with the ratio of the two:
#   - start-up: from the start until the window is mapped, and until it shows
#     its first picture (the first pixel that is not black), both read from
#     the window's pixels by bench/window_probe; median of RUNS runs each,
#     taken in turns;
#   - peak memory: VmHWM from /proc/PID/status after the presses below;
#   - waiting: CPU (schedstat, every thread) and wake-ups (voluntary context
#     switches summed over every thread in /proc/PID/task) over IDLE_SECONDS,
#     gaikaku at the instruction screen and at the angle prompt (text input
#     on);
#   - CPU per key press: PRESSES presses typed by one xdotool call,
#     PRESS_DELAY_MS apart, each of which changes the window (gaikaku
#     stretches and shortens its second side in runs of 100, so that the tip
#     stays on the screen and never meets A; the yardstick draws a dot), in a
#     window at scale 2 and in full screen;
#   - key to screen: LATENCY_PRESSES presses through XTEST, each timed until
#     the window's pixels change (window_probe), median and 90th percentile;
#   - closing: from the close button's message (WM_DELETE_WINDOW, sent by the
#     window tests' x11_helper) until the process has ended, median of RUNS;
#   - and, for comparison, the peak memory of bench/minimal_sdl, a window
#     drawn through SDL's default renderer (OpenGL, under Xvfb Mesa's
#     software rasteriser).
#
# Needs build/gaikaku and build/x11_helper (make build); builds minimal_surface,
# minimal_sdl and window_probe in build-bench (the bench preset) when they
# are missing.
set -eu

cd "$(dirname "$0")/.."
GAIKAKU=${GAIKAKU:-build/gaikaku}
HELPER=${HELPER:-$(dirname "$GAIKAKU")/x11_helper}
BENCH_DIR=build-bench
SURFACE=${SURFACE:-$BENCH_DIR/minimal_surface}
MINIMAL=${MINIMAL:-$BENCH_DIR/minimal_sdl}
PROBE=${PROBE:-$BENCH_DIR/window_probe}
RUNS=${RUNS:-11}
IDLE_SECONDS=${IDLE_SECONDS:-10}
PRESSES=${PRESSES:-2000}
PRESS_DELAY_MS=${PRESS_DELAY_MS:-20}
LATENCY_PRESSES=${LATENCY_PRESSES:-200}
CAPTION="多角形の外角"
SURFACE_CAPTION="minimal-surface"
SCREEN=1920x1080
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The screen at scale 2 in a window on this display.
WINDOW_SIZE=1280x800

for tool in Xvfb openbox xwininfo xdotool xdpyinfo xprop awk; do
  command -v "$tool" >/dev/null 2>&1 || { echo "measure-window: $tool is missing (make deps)" >&2; exit 1; }
done
for program in "$GAIKAKU" "$HELPER"; do
  if [ ! -x "$program" ]; then
    echo "measure-window: $program is missing; run make build first" >&2
    exit 1
  fi
done
if [ ! -x "$SURFACE" ] || [ ! -x "$MINIMAL" ] || [ ! -x "$PROBE" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset window-yardsticks -j "$JOBS" >/dev/null
fi

# A display of our own: the first number from 70 up with no server on it.
# Its background is black (-br), so that a window not yet drawn is black.
display=70
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -br -screen 0 "${SCREEN}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# A signal (a closed pipe too) must not leave the server or the program
# behind.
trap 'cleanup; exit 1' INT TERM HUP PIPE
export DISPLAY=":$display"
tries=0
until xdpyinfo >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then echo "measure-window: Xvfb did not start on $DISPLAY" >&2; exit 1; fi
  sleep 0.05
done
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then echo "measure-window: openbox did not start" >&2; exit 1; fi
  sleep 0.05
done

now_ns() { date +%s%N; }
# Nanoseconds on a CPU, every thread of the process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
# Voluntary context switches, every thread: each one is a wake-up.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { s += $2 } END { printf "%d", s }'; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
mapped() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
window_of() { xwininfo -name "$1" | awk '/Window id:/ { print $4 }'; }
window_size() { xwininfo -name "$1" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'; }

# Starts a program through the probe; leaves its process id in app_pid and
# the probe's times in mapped_ms and frame_ms. The program is not a child of
# this shell: it is stopped by stop_app.
launch() {
  out=$("$PROBE" launch "$@") || { echo "measure-window: $1 showed nothing" >&2; exit 1; }
  app_pid=$(echo "$out" | awk '{ print $2 }')
  mapped_ms=$(echo "$out" | awk '{ print $4 }')
  frame_ms=$(echo "$out" | awk '{ print $6 }')
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  # Gone, or a zombie nobody has reaped yet.
  while [ -e "/proc/$app_pid" ] && ! grep -q '^State:.*Z' "/proc/$app_pid/status" 2>/dev/null; do sleep 0.01; done
  app_pid=""
  # The next start must not find the window of this one.
  while xwininfo -name "$1" >/dev/null 2>&1; do sleep 0.01; done
}

# Gives the window the keyboard and waits until it has it.
focus() {
  window=$(window_of "$1")
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

wait_size() {
  tries=0
  until [ "$(window_size "$1")" = "$2" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ]; then echo "measure-window: the window of $1 is $(window_size "$1"), not $2" >&2; exit 1; fi
    sleep 0.05
  done
}

# CPU (per cent of one core) and wake-ups a second of app_pid over
# IDLE_SECONDS; leaves them in idle_cpu and idle_wakeups.
measure_idle() {
  cpu0=$(cpu_ns "$app_pid")
  w0=$(wakeups "$app_pid")
  sleep "$IDLE_SECONDS"
  cpu1=$(cpu_ns "$app_pid")
  w1=$(wakeups "$app_pid")
  idle_cpu=$(awk -v c=$((cpu1 - cpu0)) -v s="$IDLE_SECONDS" 'BEGIN { printf "%.3f", c / 1e9 / s * 100 }')
  idle_wakeups=$(awk -v w=$((w1 - w0)) -v s="$IDLE_SECONDS" 'BEGIN { printf "%.1f", w / s }')
}

# The keys of the press measurements: runs of 100 up and 100 down.
press_keys() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) printf "%s ", (int(i / 100) % 2 == 0) ? "Up" : "Down" }'
}

# CPU per press of app_pid over PRESSES presses, in milliseconds, in press_ms.
measure_presses() {
  keys=$(press_keys "$PRESSES")
  cpu0=$(cpu_ns "$app_pid")
  # One xdotool call for all the presses: starting a process per key would
  # pace the keys by process start-up instead of by the delay.
  # shellcheck disable=SC2086
  xdotool key --delay "$PRESS_DELAY_MS" $keys
  # The last presses are taken and shown once the window stops changing;
  # a present comes within a frame.
  sleep 0.5
  cpu1=$(cpu_ns "$app_pid")
  press_ms=$(awk -v c=$((cpu1 - cpu0)) -v n="$PRESSES" 'BEGIN { printf "%.4f", c / 1e6 / n }')
}

# Key-to-screen times of app_pid, in latency_median and latency_p90.
measure_latency() {
  runs=$((LATENCY_PRESSES / 200))
  keys=""
  i=0
  while [ "$i" -lt "$runs" ]; do keys="$keys Up:100 Down:100"; i=$((i + 1)); done
  # shellcheck disable=SC2086
  out=$("$PROBE" latency "$app_pid" "$PRESS_DELAY_MS" $keys)
  latency_median=$(echo "$out" | awk '{ print $6 }')
  latency_p90=$(echo "$out" | awk '{ print $8 }')
  latency_changed="$(echo "$out" | awk '{ print $4 "/" $2 }')"
}

report() {
  printf '%-58s gaikaku %10s, minimal_surface %10s, ratio %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"
}

echo "display $DISPLAY, $SCREEN under openbox; $RUNS runs for the times, $PRESSES presses ${PRESS_DELAY_MS} ms apart"

# Start-up, in turns.
gaikaku_mapped=""
gaikaku_frame=""
surface_mapped=""
surface_frame=""
i=0
while [ "$i" -lt "$RUNS" ]; do
  launch "$SURFACE" --size "$WINDOW_SIZE"
  surface_mapped="$surface_mapped $mapped_ms"
  surface_frame="$surface_frame $frame_ms"
  stop_app "$SURFACE_CAPTION"
  launch "$GAIKAKU"
  gaikaku_mapped="$gaikaku_mapped $mapped_ms"
  gaikaku_frame="$gaikaku_frame $frame_ms"
  stop_app "$CAPTION"
  i=$((i + 1))
done

# The yardstick: waiting, presses, key to screen, in a window and in full
# screen.
launch "$SURFACE" --size "$WINDOW_SIZE"
surface_size=$(window_size "$SURFACE_CAPTION")
focus "$SURFACE_CAPTION"
sleep 1
measure_idle
surface_idle_cpu=$idle_cpu
surface_idle_wakeups=$idle_wakeups
measure_latency
surface_latency="$latency_median $latency_p90 $latency_changed"
measure_presses
surface_press=$press_ms
surface_peak=$(peak_kib "$app_pid")
stop_app "$SURFACE_CAPTION"

launch "$SURFACE" --full-screen
wait_size "$SURFACE_CAPTION" "$SCREEN"
focus "$SURFACE_CAPTION"
measure_latency
surface_full_latency="$latency_median $latency_p90 $latency_changed"
measure_presses
surface_full_press=$press_ms
surface_full_peak=$(peak_kib "$app_pid")
stop_app "$SURFACE_CAPTION"

# gaikaku: waiting at the instruction screen and at the angle prompt, then
# the second side (the first one fixed, so that the tip never comes back to
# A), in a window and in full screen.
launch "$GAIKAKU"
gaikaku_size=$(window_size "$CAPTION")
focus "$CAPTION"
sleep 1
measure_idle
instruction_cpu=$idle_cpu
instruction_wakeups=$idle_wakeups
xdotool key space
sleep 1
measure_idle
prompt_cpu=$idle_cpu
prompt_wakeups=$idle_wakeups
xdotool type --delay 50 "90"
xdotool key Return
# shellcheck disable=SC2046
xdotool key --delay 5 $(awk 'BEGIN { for (i = 0; i < 50; ++i) printf "Up " }') Return
xdotool type --delay 50 "90"
xdotool key Return
sleep 1
measure_latency
gaikaku_latency="$latency_median $latency_p90 $latency_changed"
measure_presses
gaikaku_press=$press_ms
gaikaku_peak=$(peak_kib "$app_pid")
xdotool key F11
wait_size "$CAPTION" "$SCREEN"
sleep 1
measure_latency
gaikaku_full_latency="$latency_median $latency_p90 $latency_changed"
measure_presses
gaikaku_full_press=$press_ms
gaikaku_full_peak=$(peak_kib "$app_pid")
stop_app "$CAPTION"

# The renderer window, for comparison: its peak memory at rest.
"$MINIMAL" >/dev/null 2>&1 &
app_pid=$!
until mapped minimal-sdl; do sleep 0.01; done
sleep 1
minimal_peak=$(peak_kib "$app_pid")
stop_app minimal-sdl

# Closing at the instruction screen, where the lesson waits for a key: the
# programs are started by this shell, which waits for their end.
close_and_time() {
  name=$1
  shift
  "$@" >/dev/null 2>&1 &
  app_pid=$!
  until mapped "$name"; do sleep 0.01; done
  window=$(window_of "$name")
  # Closing is timed from rest, not from the end of start-up.
  sleep 1
  # The helper returns once the server has the message.
  "$HELPER" close "$window"
  t0=$(now_ns)
  wait "$app_pid" || true
  t1=$(now_ns)
  app_pid=""
  elapsed_ms=$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f", d / 1e6 }')
  while xwininfo -name "$name" >/dev/null 2>&1; do sleep 0.01; done
}
gaikaku_close=""
surface_close=""
i=0
while [ "$i" -lt "$RUNS" ]; do
  close_and_time "$SURFACE_CAPTION" "$SURFACE" --size "$WINDOW_SIZE"
  surface_close="$surface_close $elapsed_ms"
  close_and_time "$CAPTION" "$GAIKAKU"
  gaikaku_close="$gaikaku_close $elapsed_ms"
  i=$((i + 1))
done

echo "windows: gaikaku $gaikaku_size, minimal_surface $surface_size; full screen $SCREEN"
echo "runs, ms: gaikaku mapped$gaikaku_mapped; first picture$gaikaku_frame"
echo "          minimal_surface mapped$surface_mapped; first picture$surface_frame"
report "start-up until the window is mapped, ms (median)" "$(echo "$gaikaku_mapped" | median)" "$(echo "$surface_mapped" | median)"
report "start-up until the first picture is shown, ms (median)" "$(echo "$gaikaku_frame" | median)" "$(echo "$surface_frame" | median)"
report "peak memory after the presses, window, KiB" "$gaikaku_peak" "$surface_peak"
report "peak memory after the presses, full screen, KiB" "$gaikaku_full_peak" "$surface_full_peak"
echo "peak memory of minimal_sdl (the default renderer) at rest: $minimal_peak KiB"
report "waiting at the instruction screen, CPU %" "$instruction_cpu" "$surface_idle_cpu"
report "waiting at the angle prompt, CPU %" "$prompt_cpu" "$surface_idle_cpu"
report "waiting at the instruction screen, wake-ups a second" "$instruction_wakeups" "$surface_idle_wakeups"
report "waiting at the angle prompt, wake-ups a second" "$prompt_wakeups" "$surface_idle_wakeups"
report "CPU per press, window at scale 2, ms" "$gaikaku_press" "$surface_press"
report "CPU per press, full screen, ms" "$gaikaku_full_press" "$surface_full_press"
for run in "window at scale 2:$gaikaku_latency:$surface_latency" "full screen:$gaikaku_full_latency:$surface_full_latency"; do
  what=${run%%:*}
  rest=${run#*:}
  g=${rest%%:*}
  s=${rest#*:}
  # Each holds its figures as words: split, they become $1, $2 and $3.
  # shellcheck disable=SC2086
  set -- $g
  g_median=$1 g_p90=$2 g_changed=$3
  # shellcheck disable=SC2086
  set -- $s
  report "key to screen, $what, median ms" "$g_median" "$1"
  report "key to screen, $what, 90th percentile ms" "$g_p90" "$2"
  echo "  presses that changed the window: gaikaku $g_changed, minimal_surface $3"
done
report "closing until the process has ended, ms (median)" "$(echo "$gaikaku_close" | median)" "$(echo "$surface_close" | median)"
