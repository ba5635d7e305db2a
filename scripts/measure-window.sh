#!/bin/sh
# Measures the window program on a private Xvfb server and prints the figures
# next to those of bench/minimal_sdl, the least an SDL2 program can do:
#   - start-up: from exec until the window is mapped (xwininfo polled, about
#     5 ms a poll), median of RUNS runs, and the ratio to minimal_sdl;
#   - CPU while idle: utime + stime from /proc/PID/stat over IDLE_SECONDS,
#     at the instruction screen and at the angle prompt (text input on);
#   - CPU per key press with a present: PRESSES up-arrow presses typed with
#     xdotool, PRESS_DELAY_MS apart, so that each one is shown;
#   - present cost: minimal_sdl --present, the same upload, copy and present
#     as gaikaku does, timed inside the program, at gaikaku's window size and
#     at 640 x 400 (under Xvfb the renderer is Mesa's software rasteriser,
#     which is most of the cost);
#   - peak memory: VmHWM from /proc/PID/status.
#
# Needs build/gaikaku (make build) and builds build-bench/minimal_sdl.
set -eu

cd "$(dirname "$0")/.."
GAIKAKU=${GAIKAKU:-build/gaikaku}
BENCH_DIR=${BENCH_DIR:-build-bench}
MINIMAL=${MINIMAL:-$BENCH_DIR/minimal_sdl}
RUNS=${RUNS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-10}
PRESSES=${PRESSES:-500}
PRESS_DELAY_MS=${PRESS_DELAY_MS:-20}
CAPTION="多角形の外角"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

for tool in Xvfb xwininfo xdotool xdpyinfo awk; do
  command -v "$tool" >/dev/null 2>&1 || { echo "measure-window: $tool is missing (make deps)" >&2; exit 1; }
done
if [ ! -x "$GAIKAKU" ]; then
  echo "measure-window: $GAIKAKU is missing; run make build first" >&2
  exit 1
fi
if [ ! -x "$MINIMAL" ]; then
  cmake -S . -B "$BENCH_DIR" -DCMAKE_BUILD_TYPE=Release -DGAIKAKU_BENCH=ON -DGAIKAKU_TESTS=OFF >/dev/null
  cmake --build "$BENCH_DIR" -j "$JOBS" --target minimal_sdl >/dev/null
fi

# A display of our own: the first number from 70 up with no server on it.
display=70
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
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

ticks_per_second=$(getconf CLK_TCK)
now_ns() { date +%s%N; }
# utime + stime of a process, in clock ticks (the fields after the name).
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
mapped() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts a program and waits until its window is mapped; leaves the time in
# milliseconds in elapsed_ms and the process id in app_pid.
start_and_time() {
  name=$1
  shift
  t0=$(now_ns)
  "$@" >/dev/null 2>&1 &
  app_pid=$!
  until mapped "$name"; do
    if ! kill -0 "$app_pid" 2>/dev/null; then echo "measure-window: $1 exited before its window appeared" >&2; exit 1; fi
    if [ $(( ($(now_ns) - t0) / 1000000000 )) -gt 20 ]; then echo "measure-window: no window from $1" >&2; exit 1; fi
  done
  t1=$(now_ns)
  elapsed_ms=$(( (t1 - t0) / 1000000 ))
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  # The next start must not find the window of this one.
  while xwininfo -name "$1" >/dev/null 2>&1; do sleep 0.01; done
}

# CPU use of app_pid over IDLE_SECONDS, as a percentage of one core.
idle_cpu_percent() {
  before=$(cpu_ticks "$app_pid")
  sleep "$IDLE_SECONDS"
  after=$(cpu_ticks "$app_pid")
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.2f", t / hz / s * 100 }'
}

echo "display $DISPLAY, $(xdpyinfo | awk '/dimensions:/ { print $2 }'), $RUNS runs each"

gaikaku_times=""
minimal_times=""
i=0
while [ "$i" -lt "$RUNS" ]; do
  start_and_time "minimal-sdl" "$MINIMAL"
  stop_app "minimal-sdl"
  minimal_times="$minimal_times $elapsed_ms"
  start_and_time "$CAPTION" "$GAIKAKU"
  stop_app "$CAPTION"
  gaikaku_times="$gaikaku_times $elapsed_ms"
  i=$((i + 1))
done
gaikaku_start=$(echo "$gaikaku_times" | tr ' ' '\n' | grep . | median)
minimal_start=$(echo "$minimal_times" | tr ' ' '\n' | grep . | median)
echo "start-up until mapped: gaikaku $gaikaku_start ms (runs:$gaikaku_times), minimal_sdl $minimal_start ms (runs:$minimal_times)"
awk -v a="$gaikaku_start" -v b="$minimal_start" 'BEGIN { printf "start-up ratio gaikaku / minimal_sdl: %.2f\n", a / b }'

# The minimal program at rest.
start_and_time "minimal-sdl" "$MINIMAL"
sleep 1
minimal_idle=$(idle_cpu_percent)
minimal_peak=$(peak_kib "$app_pid")
stop_app "minimal-sdl"

# gaikaku at rest on the instruction screen, then at the angle prompt, then
# stretching a side.
start_and_time "$CAPTION" "$GAIKAKU"
window=$(xwininfo -name "$CAPTION" | awk '/Window id:/ { print $4 }')
window_size=$(xwininfo -name "$CAPTION" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
sleep 1
instruction_idle=$(idle_cpu_percent)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key space
sleep 1
prompt_idle=$(idle_cpu_percent)
xdotool type --delay 50 "90"
xdotool key Return
sleep 1
before=$(cpu_ticks "$app_pid")
t0=$(now_ns)
# One xdotool call for all the presses: starting a process per key would
# pace the keys by process start-up instead of by the delay.
keys=$(awk -v n="$PRESSES" 'BEGIN { for (i = 0; i < n; ++i) printf "Up " }')
# shellcheck disable=SC2086
xdotool key --delay "$PRESS_DELAY_MS" $keys
sleep 0.5
after=$(cpu_ticks "$app_pid")
t1=$(now_ns)
press_ms=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v n="$PRESSES" 'BEGIN { printf "%.3f", t / hz / n * 1000 }')
press_wall_s=$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f", d / 1e9 }')
gaikaku_peak=$(peak_kib "$app_pid")
stop_app "$CAPTION"

echo "gaikaku window: $window_size"
echo "idle CPU over ${IDLE_SECONDS} s: gaikaku ${instruction_idle}% at the instruction screen, ${prompt_idle}% at the angle prompt; minimal_sdl ${minimal_idle}%"
echo "CPU per up-arrow press with its present: $press_ms ms ($PRESSES presses ${PRESS_DELAY_MS} ms apart, ${press_wall_s} s)"
# The same present at gaikaku's window size and at the screen's own size.
"$MINIMAL" --present 1000 --size "$window_size" 2>/dev/null | sed 's/^/minimal_sdl /'
"$MINIMAL" --present 1000 2>/dev/null | sed 's/^/minimal_sdl /'
echo "peak memory (VmHWM): gaikaku $gaikaku_peak KiB, minimal_sdl $minimal_peak KiB"
awk -v a="$gaikaku_peak" -v b="$minimal_peak" 'BEGIN { printf "peak memory ratio gaikaku / minimal_sdl: %.2f\n", a / b }'
