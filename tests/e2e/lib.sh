# Shared helpers of the end-to-end tests: a private tmux server for each run
# of a program, an 80x25 pane, typing and reading the screen; and, for every
# script that sources it, a message that names the command and the line at
# which a failure that no check caught ended the script.
# Usage: source lib.sh; e2e_start NAME [WIDTH HEIGHT]; e2e_run CMD...; e2e_wait TEXT; ...

set -Eeuo pipefail

# set -e ends a script at the first command that fails outside a check
# (an if, a || or a &&): say which command, where, and with what status.
# Where set -e is off (set +e around a command whose status is looked at,
# and inside $(...)), a failure ends nothing and is not told.
e2e_unchecked_failure() {
  local status="$1" cmd="$2" i where=""
  [[ $- == *e* ]] || return 0
  for ((i = 1; i < ${#BASH_SOURCE[@]}; i++)); do
    where+="${where:+ via }${BASH_SOURCE[i]##*/}:${BASH_LINENO[i - 1]}"
  done
  # A function that returned a failure names itself on the line that called it.
  if [[ $cmd == return* ]] && [ -r "${BASH_SOURCE[1]}" ]; then
    cmd="$(sed -n "${BASH_LINENO[0]}{s/^ *//;p}" "${BASH_SOURCE[1]}")"
  fi
  echo "FAIL: $where: $cmd (status $status)" >&2
  if [ -n "${E2E_SOCK:-}" ]; then e2e_screen >&2 2>/dev/null || true; fi
}
trap 'e2e_unchecked_failure "$?" "$BASH_COMMAND"' ERR

# The build folder $1 as BUILD, its program as BIN and its test tool as
# TOOL: $2 below the build's tests/ folder, or the path $3 when given. The
# test fails at once when either is missing.
e2e_program_and_tool() {
  BUILD="$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)"
  BIN="$BUILD/virxanel"
  TOOL="${3:-$BUILD/tests/$2}"
  [ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }
  [ -x "$TOOL" ] || { echo "FAIL: no tool at $TOOL" >&2; exit 1; }
}

# The test's folders: E2E_DIR, where the programs run and write, and beside
# it the tmux sockets and configuration, which the programs never see.
e2e_start() {
  E2E_W="${2:-80}"
  E2E_H="${3:-25}"
  E2E_HOME="$(mktemp -d "${TMPDIR:-/tmp}/vx-$1.XXXXXX")"
  E2E_DIR="$E2E_HOME/run"
  mkdir "$E2E_DIR"
  # Set before the first pane starts, so that no program sees the pane
  # shrink for a status line or an Escape held back.
  printf 'set -g status off\nset -g escape-time 0\n' >"$E2E_HOME/tmux.conf"
  E2E_RUNS=0
  E2E_SOCK="$E2E_HOME/tmux.0"
  export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
  trap e2e_stop EXIT
}

e2e_tmux() { tmux -S "$E2E_SOCK" -f "$E2E_HOME/tmux.conf" "$@"; }

# Start a command in a new pane of the private server; its exit status is
# written to $E2E_DIR/status and the terminal modes before and after it to
# $E2E_DIR/stty.before and stty.after.
e2e_run() {
  local cmd="$*"
  e2e_tmux new-session -d -x "$E2E_W" -y "$E2E_H" -s main \
    "cd '$E2E_DIR'; stty -g > stty.before; $cmd; echo \$? > status; stty -g > stty.after; sleep 600"
}

# End the program and the server of the last e2e_run, so that the next
# e2e_run starts afresh (the same folder, its status and stty files cleared).
# A killed server still winds down after kill-server returns, and a client
# that reached its socket then would be told "server exited unexpectedly":
# the next run's server listens on a socket of its own.
e2e_reset() {
  e2e_tmux kill-server 2>/dev/null || true
  E2E_RUNS=$((E2E_RUNS + 1))
  E2E_SOCK="$E2E_HOME/tmux.$E2E_RUNS"
  rm -f "$E2E_DIR/status" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
}

# Wait until FILE exists and is not empty (default 10 s).
e2e_wait_file() {
  local file="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$file" ]; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for $file" >&2
  return 1
}

e2e_keys() { e2e_tmux send-keys -t main "$@"; }

# Sessions of the private server other than main, for scripts that run
# several programs side by side: keys to session NAME, whether it shows TEXT
# (runs of blanks and line ends count as one space), and waiting for that
# (default 10 s; on a timeout it says so and shows the session's screen).
e2e_keys_to() { e2e_tmux send-keys -t "$1" "${@:2}"; }
e2e_shows() { e2e_tmux capture-pane -p -t "$1" | tr -s '\n ' '  ' | grep -qF -- "$2"; }
e2e_wait_shows() {  # NAME TEXT [SECONDS]
  local i
  for ((i = 0; i < ${3:-10} * 20; i++)); do
    e2e_shows "$1" "$2" && return 0
    sleep 0.05
  done
  echo "$1: timed out waiting for: $2" >&2
  e2e_tmux capture-pane -p -t "$1" >&2 2>/dev/null || true
  return 1
}

# The game in session NAME from its instructions page into play: skill
# level 1, no junk rows, the well erased at each level, the ready line
# answered. False when a screen does not come.
e2e_into_play() {  # NAME
  e2e_wait_shows "$1" "Press any Key" 60 || return 1
  e2e_keys_to "$1" 1
  e2e_wait_shows "$1" "Skill level" 10 || return 1
  sleep 0.1
  e2e_keys_to "$1" Enter
  sleep 0.1
  e2e_keys_to "$1" 0 Enter
  sleep 0.1
  e2e_keys_to "$1" y Enter
  e2e_wait_shows "$1" "Ready or Not" 10 || return 1
  e2e_keys_to "$1" Enter
  e2e_wait_shows "$1" "SCORE" 10
}
e2e_screen() { e2e_tmux capture-pane -p -t main; }
e2e_screen_colors() { e2e_tmux capture-pane -p -e -t main; }

# Wait until the pane shows TEXT (default 10 s).
e2e_wait() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  e2e_screen >&2
  return 1
}

# Wait until the pane shows TEXT and then stays the same for a moment (the
# rest of a frame that tmux has only partly drawn yet has come).
e2e_wait_drawn() {
  local text="$1" limit="${2:-10}" i before now
  e2e_wait "$text" "$limit" || return 1
  before="$(e2e_screen_colors)"
  for ((i = 0; i < 40; i++)); do
    sleep 0.05
    now="$(e2e_screen_colors)"
    [ "$now" = "$before" ] && return 0
    before="$now"
  done
  echo "the screen did not settle after showing: $text" >&2
  return 1
}

# Wait until the program in the pane has exited; echo its status.
e2e_wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_DIR/status" ]; then cat "$E2E_DIR/status"; return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for the program to exit" >&2
  e2e_screen >&2
  return 1
}

e2e_fail() { echo "FAIL: $*" >&2; e2e_screen >&2 || true; exit 1; }

# Keys sent in play as a player types them, 0.4 s apart, and half a second
# for the last to be taken.
e2e_play_keys() {  # KEYS...
  local key
  for key in "$@"; do
    sleep 0.4
    e2e_keys "$key"
  done
  sleep 0.5
}

# N at the play-again question: the program ends with STATUS (what it said
# in err.txt, if anything, goes with a failure).
e2e_no_ends_with() {  # STATUS
  e2e_keys n
  local status said=""
  status="$(e2e_wait_exit 10)" || e2e_fail "N did not end the program"
  [ -s "$E2E_DIR/err.txt" ] && said=": $(cat "$E2E_DIR/err.txt")"
  [ "$status" = "$1" ] || e2e_fail "N ended the program with status $status, not $1$said"
}

# Escape in play, then the name given at the prompt of a new high score
# (KEYS, as send-keys takes them), to the play-again question.
e2e_give_up_named() {  # KEYS...
  e2e_keys Escape
  e2e_wait "ENTER NAME (8 LETTERS)" 20 || e2e_fail "no name entry after Escape"
  e2e_keys "$@" Enter
  e2e_wait "PLAY AGAIN (Y/N)" 20 || e2e_fail "no play-again question"
}

# After a run of the program that left what it said in OUT and its status in
# RC: it was refused with status 1 and one line holding TEXT. WHAT names the
# case in a failure.
e2e_refused_with() {  # WHAT TEXT
  [ "$RC" = 1 ] || e2e_fail "$1: exit status $RC ($OUT)"
  [ "$(printf '%s\n' "$OUT" | wc -l)" = 1 ] || e2e_fail "$1: more than one line: $OUT"
  grep -qF -- "$2" <<<"$OUT" || e2e_fail "$1: the message '$OUT' does not say '$2'"
}

e2e_stop() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_HOME"
}
