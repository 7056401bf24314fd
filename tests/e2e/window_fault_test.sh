#!/usr/bin/env bash
# The window when the system pulls the ground away: its X server killed
# under it (at the title, in full screen, in play, at the name prompt, with
# no audio device or one that never opens, after a SIGPIPE, with standard
# error closed), and SIGTERM, SIGHUP or SIGINT in play and at the name
# prompt. Each run is started from a terminal, as a player starts it, and
# must end within a second with its status (1 for the lost display, 128 + n
# for signal n), the terminal's modes as they were, HIGHSCOR as it was and
# no sanitizer report. Prints the slowest end.
# Usage: window_fault_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/window_lib.sh"

e2e_program_and_tool "$1" render_screen_tool
# How long an end may take, in milliseconds.
LIMIT_MS="${FAULT_LIMIT_MS:-1000}"

e2e_start winfault
# A display for the pictures first; each run then gets a server of its own.
win_start_display 1600 1000
WIN_SUB=""
WIN_PID=""
trap 'win_stop; e2e_stop' EXIT
WIN_SCALE=2
"$TOOL" instructions "$WIN_DIR/instructions.ppm"
"$TOOL" text 18 1 7 0 "ENTER NAME (8 LETTERS)" "$WIN_DIR/name_prompt.ppm"
win_expect instructions "$WIN_DIR/instructions.ppm" 1 10 22 62 3 32 17
win_expect name_prompt "$WIN_DIR/name_prompt.ppm" 18 1 1 22

FAILS="$WIN_DIR/fails"
: >"$FAILS"
fail() { echo "FAIL: $*" >&2; echo "$*" >>"$FAILS"; }

# Starts the game with --window in a terminal pane of its own, in folder
# $E2E_DIR/NAME, with these variables set, its standard error to stderr (or
# as ERR says). Sets RUN (the folder), WIN_PID and WIN_ID.
# Usage: start NAME [VAR=VALUE...]
start() {
  RUN="$E2E_DIR/$1"
  shift
  mkdir -p "$RUN"
  # A terminal server of its own: the runs go on side by side.
  E2E_SOCK="$E2E_HOME/tmux.${RUN##*/}"
  e2e_tmux new-session -d -x 80 -y 25 -s main \
    "cd '$RUN'; stty -g > stty.before; env DISPLAY='$DISPLAY' $* sh -c 'echo \$\$ > pid; exec \"\$0\" --window' '$BIN' ${ERR:-2> stderr}; echo \$? > status; stty -g > stty.after; sleep 600"
  e2e_wait_file "$RUN/pid" 10 || return 1
  WIN_PID="$(cat "$RUN/pid")"
  local i
  WIN_ID=""
  for ((i = 0; i < 300; i++)); do
    WIN_ID="$(xdotool search --name '^VIRXANEL$' 2>/dev/null | head -1 || true)"
    [ -n "$WIN_ID" ] && return 0
    [ -s "$RUN/status" ] && break
    sleep 0.05
  done
  return 1
}

# Takes the game to STAGE: title (its pieces still falling, its tones
# sounding), play (a piece falling) or name (the name prompt after a scoring
# game given up).
reach() {
  case "$1" in
    title) sleep 1 ;;
    play | name)
      win_wait instructions 30 || return 1
      xdotool windowfocus --sync "$WIN_ID"
      sleep 0.3
      win_keys Return
      sleep 0.4
      win_type 0
      win_keys Return
      sleep 0.4
      win_type n
      win_keys Return
      sleep 0.4
      win_keys Return
      sleep 1
      [ "$1" = play ] && return 0
      win_keys space
      sleep 0.5
      win_keys Escape
      win_wait name_prompt 15
      ;;
  esac
}

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# One run: start, reach STAGE, switch to full screen when FULL is "full",
# then END it: "display" kills the X server, "pipe-display" sends SIGPIPE
# first (which must change nothing: it is what a write to the socket of a
# server gone would raise), a signal name sends that signal. The rest are
# variables for the program; ERR=2>&- closes its standard error (and then
# nothing it opens may take that number).
# Usage: run NAME STAGE FULL END [VAR=VALUE...]
run() {
  local name="$1" stage="$2" full="$3" end="$4"
  shift 4
  # A folder for the pictures, a terminal server and a display of its own:
  # the runs go on side by side.
  local pictures="$WIN_DIR"
  WIN_DIR="$WIN_DIR/$name.x"
  mkdir -p "$WIN_DIR"
  cp "$pictures"/*.expected.png "$pictures"/*.geometry "$pictures"/*.mask "$WIN_DIR"/
  win_start_server 1600 1000
  start "$name" SDL_AUDIODRIVER=dummy LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0" "$@" ||
    { fail "$name: no window"; return; }
  reach "$stage" || { fail "$name: did not reach $stage"; return; }
  if [ "$full" = full ]; then
    xdotool windowfocus --sync "$WIN_ID"
    win_keys F11
    # With no window manager on the display the window keeps its size, but
    # the game has gone to full screen all the same.
    sleep 0.6
  fi
  cp "$RUN/HIGHSCOR" "$RUN/HIGHSCOR.before"
  local want t0 i elapsed
  if [ -n "${ERR:-}" ]; then
    local fd2
    fd2="$(readlink "/proc/$WIN_PID/fd/2" || true)"
    [ "$fd2" = /dev/null ] || fail "$name: its descriptor 2 is $fd2"
  fi
  if [ "$end" = pipe-display ]; then
    kill -PIPE "$WIN_PID"
    sleep 0.3
    [ ! -s "$RUN/status" ] || { fail "$name: SIGPIPE ended it with status $(cat "$RUN/status")"; return; }
    end=display
  fi
  t0="$(now_ms)"
  if [ "$end" = display ]; then
    want=1
    kill "$WIN_XVFB"
    wait "$WIN_XVFB" 2>/dev/null || true
    WIN_XVFB=""
  else
    want=$((128 + $(kill -l "$end")))
    kill "-$end" "$WIN_PID"
  fi
  for ((i = 0; i < 200; i++)); do
    [ -s "$RUN/status" ] && break
    sleep 0.01
  done
  elapsed=$(($(now_ms) - t0))
  if [ ! -s "$RUN/status" ]; then
    fail "$name: still running 2 s after the $end ($(ps -o stat=,pcpu= -p "$WIN_PID" 2>/dev/null || echo gone))"
    return
  fi
  echo "$elapsed $name" >>"$TIMES"
  ((elapsed <= LIMIT_MS)) || fail "$name: ended $elapsed ms after the $end"
  [ "$(cat "$RUN/status")" = "$want" ] || fail "$name: exit status $(cat "$RUN/status"), not $want"
  e2e_wait_file "$RUN/stty.after" 5 && cmp -s "$RUN/stty.before" "$RUN/stty.after" ||
    fail "$name: the terminal's modes changed"
  cmp -s "$RUN/HIGHSCOR.before" "$RUN/HIGHSCOR" || fail "$name: HIGHSCOR changed"
  if grep -qE 'Sanitizer|runtime error' "$RUN/stderr" 2>/dev/null; then
    fail "$name: $(grep -m1 -E 'Sanitizer|runtime error' "$RUN/stderr")"
  fi
  if [ "$end" = display ] && [ -z "${ERR:-}" ]; then
    # One line that says what happened, and nothing from the X library.
    [ "$(wc -l <"$RUN/stderr")" = 1 ] && grep -q "lost its display $DISPLAY" "$RUN/stderr" ||
      fail "$name: standard error: $(head -c 400 "$RUN/stderr")"
  fi
}

TIMES="$WIN_DIR/times"
# An audio device whose opening never ends: a FIFO that nobody reads.
HUNG_FIFO="$WIN_DIR/tones.fifo"
mkfifo "$HUNG_FIFO"
: >"$TIMES"
# What a run leaves, however it ends: its program when it failed, its
# server, its pane.
leave_run() {
  if [ -n "${WIN_PID:-}" ]; then kill -KILL "$WIN_PID" 2>/dev/null || true; fi
  if [ -n "${WIN_XVFB:-}" ]; then kill "$WIN_XVFB" 2>/dev/null || true; wait "$WIN_XVFB" 2>/dev/null || true; fi
  e2e_tmux kill-server 2>/dev/null || true
}
RUNS=(
  # name          stage  full   end      variables
  "lost-title     title  window display"
  "lost-title-full title full   display"
  "lost-play-full play   full   display"
  "lost-name      name   window display"
  "lost-silent    play   window display  SDL_AUDIODRIVER=vx-no-such-driver"
  "lost-hung-device title window display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$HUNG_FIFO"
  "lost-after-pipe title window pipe-display"
  "lost-no-stderr title  window display  ERR=2>&-"
  "term-play      play   window TERM"
  "hup-play       play   window HUP"
  "int-play       play   window INT"
  "term-name      name   window TERM"
  "hup-name-full  name   full   HUP"
  "int-name       name   window INT"
)
pids=()
for r in "${RUNS[@]}"; do
  # shellcheck disable=SC2086
  (
    trap leave_run EXIT
    # An ERR=... in place of the variables is the test's own, not the program's.
    read -r rname rstage rfull rend rvars <<<"$r"
    case "$rvars" in ERR=*) ERR="${rvars#ERR=}" rvars="" ;; esac
    # shellcheck disable=SC2086
    run "$rname" "$rstage" "$rfull" "$rend" $rvars
  ) &
  pids+=("$!:${r%% *}")
  sleep 0.2
done
for p in "${pids[@]}"; do wait "${p%%:*}" || fail "${p#*:}: the run itself broke off"; done

read -r slowest slowest_run < <(sort -n "$TIMES" | tail -1) || true
echo "window faults: ${#RUNS[@]} runs, the slowest ended ${slowest:-?} ms after its fault (${slowest_run:-none}), $(wc -l <"$FAILS") failed"
[ ! -s "$FAILS" ] || exit 1
echo "PASS"
