#!/usr/bin/env bash
# Figures of the window on a private Xvfb display (no test asserts them):
# the share of a core the whole program takes and how often any of its
# threads wakes while a level-1 piece falls untouched, once the last tone has
# died away and the sound output (SDL's silent driver) has rested; how late
# the first tone of each opening of the sound output began (VX_AUDIO_LOG);
# and the time from SDL's key event to the frame presented after it, which
# the program logs itself (VX_WINDOW_LATENCY_LOG).
# Then the same game played with a game controller (SDL's virtual one, in
# bench/window_pad_player, from the same folder as PROGRAM): the share of a
# core and the wake-ups while the piece falls with the controller plugged in
# and at rest, and the time from a button going down to the frame presented
# after it. The virtual controller has no device file, and its player tells
# SDL of each change: the step that a real controller's file adds (the
# window's watch of it waking the wait) is timed on its own, with a named
# pipe for the file (bench/pad_wake_bench).
# Usage: window_bench.sh PROGRAM [SECONDS]   (BENCH_SHOT=FILE.png keeps a
# screenshot of the falling piece)
source "$(dirname "$0")/../tests/e2e/window_lib.sh"

BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
PLAYER="$(dirname "$BIN")/bench/window_pad_player"
PAD_WAKE="$(dirname "$BIN")/bench/pad_wake_bench"
SECONDS_IDLE="${2:-10}"
KEYS=80

row() { printf '%-62s %-30s %-18s %s\n' "$@"; }

win_start_display 1600 1000
LOG="$WIN_DIR/latency.log"
export VX_WINDOW_LATENCY_LOG="$LOG"
export VX_AUDIO_LOG="$WIN_DIR/audio.log"
win_run "$BIN" --window

presents() { grep -c '^present' "$LOG" 2>/dev/null || echo 0; }

# From lines "TIME KIND", each moment of KIND paired with the first
# "present" after it: the milliseconds between, sorted.
pair_with_presents() {  # KIND
  sort -n | awk -v kind="$1" '
    $2 == kind && pending == 0 { pending = $1 }
    $2 == "present" && pending != 0 { print ($1 - pending) / 1e6; pending = 0 }' | sort -n
}

# The rows of a latency from the sorted milliseconds in FILE, one for each
# of WHAT: its median against the goal of 2 ms and its 90th percentile;
# not measured with fewer than half of the KEYS pressed.
latency_rows() {  # NAME WHAT FILE
  local count median p90 verdict
  count="$(wc -l <"$3")"
  if [ "$count" -lt $((KEYS / 2)) ]; then
    row "Window: $1, median" "$count frames for $KEYS $2" "<= 2 ms" "not measured"
    return
  fi
  median="$(awk '{v[NR] = $1} END {printf "%.2f", v[int((NR + 1) / 2)]}' "$3")"
  p90="$(awk '{v[NR] = $1} END {i = int(NR * 0.9 + 0.5); if (i < 1) i = 1; printf "%.2f", v[i]}' "$3")"
  verdict="$(awk -v v="$median" 'BEGIN {print (v <= 2.0) ? "met" : "MISSED"}')"
  row "Window: $1, median" "$median ms ($count $2)" "<= 2 ms" "$verdict"
  row "Window: $1, 90th percentile" "$p90 ms" "-" "info"
}

# The instructions page waits for its key once the title has stopped
# drawing: no frame for four seconds (the title's last pause is three).
wait_for_instructions() {
  local last=-1 quiet=0 i n
  for ((i = 0; i < 900 && quiet < 40; i++)); do
    n="$(presents)"
    if [ "$n" = "$last" ] && [ "$n" -gt 0 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last="$n"
    sleep 0.1
  done
  ((quiet >= 40))
}
wait_for_instructions || { row "Window: the instructions page" "not reached" "-" "not measured"; exit 1; }

win_answer_options
sleep 0.5
win_keys Return
# The first piece enters and falls untouched, once the sound output has
# rested (no thread of SDL's audio left).
sleep 1
sdl_audio_threads() { cat /proc/"$WIN_PID"/task/*/comm 2>/dev/null | grep -c '^SDLAudio' || true; }
for ((i = 0; i < 50 && $(sdl_audio_threads) > 0; i++)); do sleep 0.1; done
(($(sdl_audio_threads) == 0)) || row "Window: sound output at rest" "SDL's audio still runs" "-" "not at rest"
sleep 0.2

# Every thread's time on a processor (ns) and its context switches: each one
# a time it slept and was woken again.
cpu_ns() { awk '{ n += $1 } END { printf "%d", n }' /proc/"$WIN_PID"/task/*/schedstat; }
switches() { awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' /proc/"$WIN_PID"/task/*/status; }
threads() { sort /proc/"$WIN_PID"/task/*/comm | uniq -c | awk '{printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1}'; }
t0="$(date +%s%N)"
c0="$(cpu_ns)"
w0="$(switches)"
p0="$(presents)"
sleep "$SECONDS_IDLE"
c1="$(cpu_ns)"
w1="$(switches)"
t1="$(date +%s%N)"
[ -z "${BENCH_SHOT:-}" ] || win_shot "$BENCH_SHOT"
p1="$(presents)"
cpu="$(awk -v c="$((c1 - c0))" -v ns="$((t1 - t0))" 'BEGIN {printf "%.3f", 100 * c / ns}')"
wakes="$(awk -v w="$((w1 - w0))" -v ns="$((t1 - t0))" 'BEGIN {printf "%.1f", w / (ns / 1e9)}')"
fps="$(awk -v p="$((p1 - p0))" -v ns="$((t1 - t0))" 'BEGIN {printf "%.1f", p / (ns / 1e9)}')"
verdict="$(awk -v v="$cpu" 'BEGIN {print (v <= 0.1) ? "met" : "MISSED"}')"
row "Window: CPU while a level-1 piece falls untouched" "$cpu % of a core" "<= 0.1 %" "$verdict"
verdict="$(awk -v v="$wakes" 'BEGIN {print (v <= 3) ? "met" : "MISSED"}')"
row "Window: wake-ups of the whole process meanwhile" "$wakes a second" "<= 3 a second" "$verdict"
row "  its threads" "$(threads)" "-" "info"
row "Window: frames presented meanwhile" "$fps a second" "-" "info"

# Left and right in turn, so that every key moves the piece and is drawn.
# Each key is paired with the first frame presented after it.
start_line="$(wc -l <"$LOG")"
for ((k = 0; k < KEYS / 2; k++)); do
  xdotool key Left
  sleep 0.12
  xdotool key Right
  sleep 0.12
done
sleep 0.3
tail -n "+$((start_line + 1))" "$LOG" | awk '{ print $2, $1 }' | pair_with_presents key >"$WIN_DIR/latencies"
latency_rows "key event to presented frame" keys "$WIN_DIR/latencies"

win_close
win_wait_exit 5 >/dev/null || true

# How late the first tone of each opening of the sound output began.
if [ -s "$VX_AUDIO_LOG" ]; then
  read -r count median worst < <(awk '$2 == "late_ns" { v[++n] = $3 / 1e6 } END {
    if (n == 0) exit; for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    printf "%d %.2f %.2f\n", n, v[int((n + 1) / 2)], v[n] }' "$VX_AUDIO_LOG")
  verdict="$(awk -v v="$worst" 'BEGIN {print (v <= 54.925) ? "met" : "MISSED"}')"
  row "Window: first tone of each opening of the sound output ($count)" "late $median ms median, $worst worst" \
    "<= 54.9 ms" "$verdict"
else
  row "Window: first tone after a silence" "not measured" "-" "no opening noted"
fi

# --- The game controller.
[ -x "$PLAYER" ] || { row "Window: gamepad button to presented frame, median" "no $PLAYER" "<= 2 ms" "not measured"; exit 1; }
PAD_LOG="$WIN_DIR/pad.log"
rm -f "$LOG"
mkfifo "$WIN_DIR/pad"
exec 4<>"$WIN_DIR/pad"
win_run "$PLAYER" "$WIN_DIR/pad" "$PAD_LOG" --plugged-in
pad() { echo "$*" >&4; }
tap() { pad down "$1"; sleep 0.05; pad up "$1"; }
wait_for_instructions || { row "Window: the instructions page (gamepad)" "not reached" "-" "not measured"; exit 1; }
# SDL hands a controller's buttons only to the window with the focus.
xdotool windowfocus --sync "$WIN_ID"
sleep 0.3
for ((i = 0; i < 4; i++)); do
  tap start
  sleep 0.5
done
sleep 1
t0="$(date +%s%N)"
c0="$(cpu_ns)"
w0="$(switches)"
sleep "$SECONDS_IDLE"
c1="$(cpu_ns)"
w1="$(switches)"
t1="$(date +%s%N)"
cpu="$(awk -v c="$((c1 - c0))" -v ns="$((t1 - t0))" 'BEGIN {printf "%.3f", 100 * c / ns}')"
wakes="$(awk -v w="$((w1 - w0))" -v ns="$((t1 - t0))" 'BEGIN {printf "%.1f", w / (ns / 1e9)}')"
verdict="$(awk -v v="$cpu" 'BEGIN {print (v <= 0.3) ? "met" : "MISSED"}')"
row "Window: CPU while the piece falls, a gamepad at rest" "$cpu % of a core" "<= 0.3 %" "$verdict"
row "Window: wake-ups of the whole process meanwhile" "$wakes a second" "-" "info"
row "  its threads" "$(threads)" "-" "info"

# Each button going down (the player logs the moment) is paired with the
# first frame presented after it.
start_line="$(wc -l <"$PAD_LOG")"
for ((k = 0; k < KEYS / 2; k++)); do
  tap dpleft
  sleep 0.07
  tap dpright
  sleep 0.07
done
sleep 0.3
{
  tail -n "+$((start_line + 1))" "$PAD_LOG" | awk '$1 == "down" { print $3, "down" }'
  awk '$1 == "present" { print $2, "present" }' "$LOG"
} | pair_with_presents down >"$WIN_DIR/pad_latencies"
latency_rows "gamepad button to presented frame" presses "$WIN_DIR/pad_latencies"
win_close
win_wait_exit 5 >/dev/null || true

# The step of a real controller's device file, on the same display.
if [ -x "$PAD_WAKE" ]; then
  "$PAD_WAKE" "$KEYS"
else
  row "Window: gamepad device file to its key" "no $PAD_WAKE" "-" "not measured"
fi
