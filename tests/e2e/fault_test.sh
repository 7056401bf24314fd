#!/usr/bin/env bash
# The terminal when the system does its worst: standard output a pipe, a
# pipe nobody reads or closed; signals nobody asked for (SIGPIPE, SIGUSR1,
# SIGALRM, ...), one the parent ignores; SIGINT, SIGTERM and SIGHUP in play
# and at the name prompt, and the terminal itself gone; no audio device, or
# one that never opens; a terminal too small, left with Escape or Ctrl-C;
# standard error closed.
# Each refuses in one line or plays on, or ends within a second with its
# status, the terminal's modes as they were, HIGHSCOR as it was and no
# sanitizer report. Prints the slowest end.
# Usage: fault_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

e2e_program_and_tool "$1" glyphs_tool
# How long an end may take, in milliseconds.
LIMIT_MS="${FAULT_LIMIT_MS:-1000}"

e2e_start fault 80 25
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy
FAILS="$E2E_DIR/fails"
TIMES="$E2E_DIR/times"
: >"$FAILS"
: >"$TIMES"
fail() { echo "FAIL: $*" >&2; echo "$*" >>"$FAILS"; }

# Runs the shell command CMD in session NAME (WIDTH x HEIGHT) of the private
# server, in folder $E2E_DIR/NAME, with the terminal's modes saved before and
# after; the command writes its own status. Usage: session NAME W H CMD
session() {
  local name="$1" w="$2" h="$3" cmd="$4" dir="$E2E_DIR/$1"
  mkdir -p "$dir"
  e2e_tmux new-session -d -x "$w" -y "$h" -s "$name" \
    "cd '$dir'; stty -g > stty.before; $cmd; stty -g > stty.after; sleep 600"
}
# The program PROGRAM (and its arguments) in session NAME, its pid in pid,
# its standard error in stderr, its status in status. PREFIX runs before it
# in the same shell (variables, a trap). Usage: start NAME W H PREFIX PROGRAM...
start() {
  local name="$1" w="$2" h="$3" prefix="$4"
  shift 4
  session "$name" "$w" "$h" "$prefix sh -c 'echo \$\$ > pid; exec \"\$@\"' sh $* 2> stderr; echo \$? > status"
}
now_ms() { date +%s%3N; }
# Whether process PID still runs (a zombie has ended; whoever adopts it may
# take a while to reap it).
alive() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
  [[ "$state" != Z* ]]
}
# Waits up to two seconds for the status of session NAME; echoes the
# milliseconds since T0 and notes them.
ended_after() {  # NAME T0
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$E2E_DIR/$1/status" ] && break
    sleep 0.01
  done
  [ -s "$E2E_DIR/$1/status" ] || return 1
  local ms=$(($(now_ms) - $2))
  echo "$ms $1" >>"$TIMES"
  echo "$ms"
}
# The checks every finished run gets: its status, the modes, no sanitizer
# report. Usage: check_end NAME STATUS
check_end() {
  local d="$E2E_DIR/$1"
  [ "$(cat "$d/status")" = "$2" ] || fail "$1: exit status $(cat "$d/status"), not $2"
  e2e_wait_file "$d/stty.after" 5 && cmp -s "$d/stty.before" "$d/stty.after" || fail "$1: the terminal's modes changed"
  if grep -qE 'Sanitizer|runtime error' "$d/stderr" 2>/dev/null; then
    fail "$1: $(grep -m1 -E 'Sanitizer|runtime error' "$d/stderr")"
  fi
  return 0
}

# --- standard output not a terminal: one line, status 1, nothing written ---
CLOSED_PIPE="import os, sys
r, w = os.pipe()
os.close(r)
os.dup2(w, 1)
os.execv(sys.argv[1], sys.argv[1:])"
session out-pipe 80 25 "'$BIN' 2> stderr | cat > out; echo \${PIPESTATUS[0]} > status"
session out-closed-pipe 80 25 "/usr/bin/python3 -c '$CLOSED_PIPE' '$BIN' 2> stderr; echo \$? > status"
session out-closed 80 25 "'$BIN' >&- 2> stderr; echo \$? > status"
for name in out-pipe out-closed-pipe out-closed; do
  e2e_wait_file "$E2E_DIR/$name/status" 10 || { fail "$name: did not end"; continue; }
  check_end "$name" 1
  d="$E2E_DIR/$name"
  [ "$(wc -l <"$d/stderr")" = 1 ] && grep -q "its standard output is not one" "$d/stderr" ||
    fail "$name: standard error: $(head -c 300 "$d/stderr")"
  [ ! -s "$d/out" ] || fail "$name: wrote to standard output"
done

# --- signals that nobody asked for, to the terminal machine ----------------
# name | signal | what the shell does first | the status: "runs" when the
# program must go on (and then end on q with 0)
SIGNAL_CASES=(
  "sig-pipe|PIPE||runs"
  "sig-xfsz|XFSZ||runs"
  "sig-usr1|USR1||138"
  "sig-alrm|ALRM||142"
  "sig-xcpu|XCPU||152"
  "sig-prof|PROF||155"
  "sig-trap|TRAP||133"
  "sig-usr1-ignored|USR1|trap '' USR1;|runs"
)
for c in "${SIGNAL_CASES[@]}"; do
  IFS='|' read -r name sig prefix want <<<"$c"
  start "$name" 80 25 "$prefix" "'$TOOL'"
done
for c in "${SIGNAL_CASES[@]}"; do
  IFS='|' read -r name sig prefix want <<<"$c"
  e2e_wait_shows "$name" "press q to quit" 20 || { fail "$name: the tool did not start"; continue; }
  e2e_wait_file "$E2E_DIR/$name/pid" 5 || { fail "$name: no pid"; continue; }
  t0="$(now_ms)"
  kill "-$sig" "$(cat "$E2E_DIR/$name/pid")"
  if [ "$want" = runs ]; then
    sleep 0.5
    [ ! -s "$E2E_DIR/$name/status" ] || { fail "$name: SIG$sig ended the program"; continue; }
    e2e_keys_to "$name" Left
    e2e_wait_shows "$name" "KEY 0,75" 5 || fail "$name: no key taken after SIG$sig"
    e2e_keys_to "$name" q
    e2e_wait_file "$E2E_DIR/$name/status" 5 || { fail "$name: q did not end it"; continue; }
    check_end "$name" 0
  else
    ended_after "$name" "$t0" >/dev/null || { fail "$name: still running after SIG$sig"; continue; }
    check_end "$name" "$want"
  fi
done

# --- the game: into play, to the name prompt --------------------------------
to_name_prompt() {  # NAME
  e2e_into_play "$1" || return 1
  e2e_keys_to "$1" Space
  sleep 0.5
  e2e_keys_to "$1" Escape
  e2e_wait_shows "$1" "ENTER NAME" 15
}

# Ends the game in session NAME at STAGE (play or name) with END: a signal
# name, or "gone" for the terminal closed under it. Runs in the background.
end_game() {  # NAME STAGE END
  local name="$1" d="$E2E_DIR/$1" pid t0 i
  if [ "$2" = play ]; then e2e_into_play "$name"; else to_name_prompt "$name"; fi ||
    { fail "$name: did not reach $2: $(e2e_tmux capture-pane -p -t "$name" | tr -s ' \n' '  ')"; return; }
  e2e_wait_file "$d/pid" 5 || { fail "$name: no pid"; return; }
  pid="$(cat "$d/pid")"
  cp "$d/HIGHSCOR" "$d/HIGHSCOR.before"
  t0="$(now_ms)"
  if [ "$3" = gone ]; then
    # The pane closed: its terminal hangs up and is gone for good.
    e2e_tmux kill-session -t "$name"
    for ((i = 0; i < 200; i++)); do
      alive "$pid" || break
      sleep 0.01
    done
    if alive "$pid"; then
      fail "$name: still running after its terminal went away"
      kill -KILL "$pid"
      return
    fi
    echo "$(($(now_ms) - t0)) $name" >>"$TIMES"
    (($(now_ms) - t0 <= LIMIT_MS)) || fail "$name: ended $(($(now_ms) - t0)) ms after its terminal went away"
    if grep -qE 'Sanitizer|runtime error' "$d/stderr"; then fail "$name: $(grep -m1 -E 'Sanitizer|runtime error' "$d/stderr")"; fi
  else
    kill "-$3" "$pid"
    local ms
    ms="$(ended_after "$name" "$t0")" || { fail "$name: still running 2 s after SIG$3"; kill -KILL "$pid"; return; }
    ((ms <= LIMIT_MS)) || fail "$name: ended $ms ms after SIG$3"
    check_end "$name" $((128 + $(kill -l "$3")))
  fi
  cmp -s "$d/HIGHSCOR.before" "$d/HIGHSCOR" || fail "$name: HIGHSCOR changed"
}

# A whole game played to its end: a score, a name, N.
whole_game() {  # NAME
  local name="$1" d="$E2E_DIR/$1"
  to_name_prompt "$name" || { fail "$name: no name prompt: $(e2e_tmux capture-pane -p -t "$name" | tr -s ' \n' '  ')"; return; }
  e2e_keys_to "$name" QUIET Enter
  e2e_wait_shows "$name" "PLAY AGAIN" 10 || { fail "$name: no PLAY AGAIN"; return; }
  e2e_keys_to "$name" n
  e2e_wait_file "$d/status" 10 || { fail "$name: did not end on N"; return; }
  check_end "$name" 0
  [ ! -s "$d/stderr" ] || fail "$name: standard error: $(head -c 300 "$d/stderr")"
  grep -q '"QUIET"' "$d/HIGHSCOR" || fail "$name: the score was not saved"
}

# A terminal too small: the message names the way out, and KEY takes it.
small_way_out() {  # NAME KEY
  local name="$1" d="$E2E_DIR/$1"
  e2e_wait_shows "$name" "VIRXANEL needs a terminal of at least 80x24 (this one is 60x20)" 20 ||
    { fail "$name: no size message"; return; }
  e2e_shows "$name" "press Escape or Ctrl-C to quit" || fail "$name: the size message offers no way out"
  e2e_keys_to "$name" "$2"
  e2e_wait_file "$d/status" 5 || { fail "$name: $2 did not end it"; return; }
  check_end "$name" 130
}

# Standard error closed: the game plays, and nothing it opens takes
# standard error's number.
closed_stderr() {  # NAME
  local name="$1" d="$E2E_DIR/$1"
  e2e_wait_shows "$name" "Press any Key" 60 || { fail "$name: no instructions"; return; }
  local target
  target="$(readlink "/proc/$(cat "$d/pid")/fd/2" || true)"
  [ "$target" = /dev/null ] || fail "$name: descriptor 2 is $target"
  e2e_keys_to "$name" C-c
  e2e_wait_file "$d/status" 5 || { fail "$name: Ctrl-C did not end it"; return; }
  check_end "$name" 130
}

# What the shell does before it starts the game: no audio driver of that
# name; a device that cannot be opened; a device whose opening never ends
# (a FIFO nobody reads, as a sound server that does not answer).
NO_DEVICE="export SDL_AUDIODRIVER=vx-no-such-driver;"
BAD_DEVICE="export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/folder/tones.raw;"
HUNG_DEVICE="mkfifo tones.fifo; export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=tones.fifo;"
GAMES=(
  # name        width height  shell prefix     what is done to it
  "int-play     80 25 -              end_game int-play play INT"
  "term-play    80 25 -              end_game term-play play TERM"
  "hup-play     80 25 -              end_game hup-play play HUP"
  "gone-play    80 25 -              end_game gone-play play gone"
  "int-name     80 25 -              end_game int-name name INT"
  "term-name    80 25 -              end_game term-name name TERM"
  "hup-name     80 25 -              end_game hup-name name HUP"
  "no-device    80 25 NO_DEVICE      whole_game no-device"
  "bad-device   80 25 BAD_DEVICE     whole_game bad-device"
  "hung-device  80 25 HUNG_DEVICE    end_game hung-device play TERM"
  "small-escape 60 20 -              small_way_out small-escape Escape"
  "small-ctrl-c 60 20 -              small_way_out small-ctrl-c C-c"
)
pids=()
for g in "${GAMES[@]}"; do
  read -r name w h prefix action <<<"$g"
  case "$prefix" in
    -) prefix="" ;;
    *) prefix="${!prefix}" ;;
  esac
  start "$name" "$w" "$h" "$prefix" "'$BIN'"
  # shellcheck disable=SC2086
  ($action; true) &
  pids+=("$!:$name")
done
session closed-stderr 80 25 "sh -c 'echo \$\$ > pid; exec \"\$0\"' '$BIN' 2>&-; echo \$? > status"
(closed_stderr closed-stderr; true) &
pids+=("$!:closed-stderr")
for p in "${pids[@]}"; do wait "${p%%:*}" || fail "${p#*:}: the run itself broke off"; done

read -r slowest slowest_run < <(sort -n "$TIMES" | tail -1) || true
echo "faults: the slowest end took ${slowest:-?} ms (${slowest_run:-none}); $(wc -l <"$FAILS") failed"
[ ! -s "$FAILS" ] || exit 1
echo "PASS"
