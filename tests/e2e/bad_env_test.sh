#!/usr/bin/env bash
# The real program in bad surroundings: standard input not a terminal, an
# unknown TERM, a terminal of 60x20, a directory it cannot write, and a
# "HIGHSCOR" that is a directory or a 1 GiB sparse file. Each gives a clear
# message or plays on; none crashes (no sanitizer report, no status of 128
# or more) or hangs, and the terminal gets its modes back.
# Usage: bad_env_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }
# Failures go to a file as well, since the cases that play a whole game run
# side by side in subshells of their own.
FAIL_LOG="$(mktemp)"
fail() { echo "FAIL: $*" >&2; echo "$*" >> "$FAIL_LOG"; }

# --- standard input not a terminal: exit status 1 and one line saying why ---
set +e
reason="$(cd "$(mktemp -d)" && timeout 10 "$BIN" </dev/null 2>&1 >/dev/null)"
rc=$?
set -e
[ "$rc" = 1 ] || fail "</dev/null gave exit status $rc"
[ "$(printf '%s\n' "$reason" | wc -l)" = 1 ] && grep -qi "terminal" <<<"$reason" ||
  fail "</dev/null gave the message: $reason"

# The program's pane ended: its status is below 128 (or 128 + the signal
# the test sent), the modes are back and its standard error holds no
# sanitizer report. Sets STATUS. Usage: ended_cleanly WHAT [SIGNAL_NUMBER]
STATUS=""
ended_cleanly() {
  STATUS="$(e2e_wait_exit 15)" || { fail "$1: the program did not end"; STATUS=""; return; }
  if [ "$STATUS" -ge 128 ] && [ "$STATUS" != "$((128 + ${2:-0}))" ]; then fail "$1: exit status $STATUS"; fi
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || fail "$1: terminal modes not given back"
  if grep -qE 'Sanitizer|runtime error' "$E2E_DIR/stderr" 2>/dev/null; then
    fail "$1: $(grep -m1 -E 'Sanitizer|runtime error' "$E2E_DIR/stderr")"
  fi
  return 0
}
# ncurses keeps a block of its own when it cannot set up a terminal, which it
# never frees; that is the library's, not a leak of the game.
LSAN_SUPPRESSIONS="$(mktemp)"
echo "leak:libtinfo.so" > "$LSAN_SUPPRESSIONS"
export LSAN_OPTIONS="suppressions=$LSAN_SUPPRESSIONS"
# The pid of the program in the pane (written by the command below).
program_pid() { e2e_wait_file "$E2E_DIR/pid" 10 && cat "$E2E_DIR/pid"; }
# Run the program in the pane, in the folder $E2E_DIR/SUBDIR, with these
# variables set; its pid, status, standard error and the terminal modes
# before and after go to $E2E_DIR. Usage: start SUBDIR [VAR=VALUE...]
start() {
  local sub="$1"
  shift
  mkdir -p "$E2E_DIR/$sub"
  e2e_tmux new-session -d -x "$E2E_W" -y "$E2E_H" -s main \
    "cd '$E2E_DIR/$sub'; stty -g > '$E2E_DIR/stty.before'; env $* sh -c 'echo \$\$ > \"\$1\"; shift; exec \"\$@\"' sh '$E2E_DIR/pid' '$BIN' 2> '$E2E_DIR/stderr'; echo \$? > '$E2E_DIR/status'; stty -g > '$E2E_DIR/stty.after'; sleep 600"
}
# Past the instructions into play, then give up with Escape; type a name
# when asked and answer N. Usage: play_and_quit WHAT
play_and_quit() {
  e2e_wait "Press any Key" 60 || { fail "$1: no instructions"; return 1; }
  e2e_keys 1
  e2e_wait "Skill level" 10 || { fail "$1: no options screen"; return 1; }
  sleep 0.1
  e2e_keys Enter
  sleep 0.1
  e2e_keys 0 Enter
  sleep 0.1
  e2e_keys y Enter
  e2e_wait "Ready or Not" 10 || { fail "$1: options not taken"; return 1; }
  e2e_keys Enter
  e2e_wait "SCORE" 10 || { fail "$1: no game"; return 1; }
  e2e_keys Space
  sleep 0.5
  e2e_keys Escape
  local i
  for ((i = 0; i < 200; i++)); do
    e2e_screen | grep -qF "ENTER NAME" && break
    e2e_screen | grep -qF "PLAY AGAIN" && break
    sleep 0.05
  done
  if e2e_screen | grep -qF "ENTER NAME" && ! e2e_screen | grep -qF "PLAY AGAIN"; then
    e2e_keys BAD Enter
  fi
  e2e_wait "PLAY AGAIN" 10 || { fail "$1: no PLAY AGAIN"; return 1; }
  e2e_keys n
}

# --- an unknown TERM: a clear message and exit status 1 ---
e2e_start badenv 80 25
start w TERM=no-such-terminal-type
ended_cleanly "unknown TERM"
[ "$STATUS" = 1 ] || fail "unknown TERM: exit status $STATUS"
grep -q "no-such-terminal-type" "$E2E_DIR/stderr" || fail "unknown TERM: message: $(cat "$E2E_DIR/stderr")"

# --- a terminal of 60x20: the size needed is shown, and the game waits ---
e2e_stop
e2e_start small 60 20
start w
e2e_wait "80" 10 || fail "60x20: no size message"
sleep 1
e2e_screen | grep -qi "needs a terminal\|at least" || fail "60x20: the message does not say what is needed: $(e2e_screen)"
pid="$(program_pid)"
kill -0 "$pid" 2>/dev/null || fail "60x20: the program ended"
# Grown to 80x25, it plays on.
e2e_tmux resize-window -t main -x 80 -y 25 2>/dev/null || true
sleep 0.5
e2e_screen | grep -qi "needs a terminal" && fail "60x20: the message stays after growing to 80x25"
kill -TERM "$pid"
ended_cleanly "60x20" 15
e2e_stop

# --- a directory it cannot write: the game plays on without its file ---
readonly_case() {
e2e_start readonly 80 25
how=""
mkdir -p "$E2E_DIR/ro"
if mount -t tmpfs -o ro,size=1m tmpfs "$E2E_DIR/ro" 2>/dev/null; then
  how="read-only tmpfs"
elif chattr +i "$E2E_DIR/ro" 2>/dev/null; then
  how="chattr +i"
fi
if [ -n "$how" ]; then
  start ro
  play_and_quit "read-only directory ($how)" && ended_cleanly "read-only directory ($how)"
  grep -q "HIGHSCOR" "$E2E_DIR/stderr" || fail "read-only directory: no word of the unsaved scores"
  [ -e "$E2E_DIR/ro/HIGHSCOR" ] && fail "read-only directory ($how): HIGHSCOR was written"
  echo "bad_env: read-only directory: it said: $(head -1 "$E2E_DIR/stderr")"
  e2e_tmux kill-server 2>/dev/null || true
  case "$how" in
    # The pane's processes may take a moment to leave the folder.
    "read-only tmpfs")
      for _ in 1 2 3 4 5 6 7 8 9 10; do umount "$E2E_DIR/ro" 2>/dev/null && break; sleep 0.2; done
      mountpoint -q "$E2E_DIR/ro" && umount -l "$E2E_DIR/ro" ;;
    "chattr +i") chattr -i "$E2E_DIR/ro" ;;
  esac
else
  # Neither works here: HIGHSCOR as a link to a folder that does not exist.
  how="dangling HIGHSCOR link"
  ln -s "$E2E_DIR/no/such/folder/HIGHSCOR" "$E2E_DIR/ro/HIGHSCOR"
  start ro
  play_and_quit "unwritable HIGHSCOR ($how)" && ended_cleanly "unwritable HIGHSCOR ($how)"
fi
echo "bad_env: the unwritable directory was made with: $how"
e2e_stop
}

# --- HIGHSCOR a directory, and a 1 GiB sparse file: no crash, no hang ---
highscor_case() {
  local kind="$1" i pid rss
  e2e_start "hs-$kind" 80 25
  mkdir -p "$E2E_DIR/w"
  if [ "$kind" = directory ]; then mkdir "$E2E_DIR/w/HIGHSCOR"; else truncate -s 1G "$E2E_DIR/w/HIGHSCOR"; fi
  start w
  # Either it ends at once with a message, or it plays a whole game.
  for ((i = 0; i < 200; i++)); do
    [ -s "$E2E_DIR/status" ] && break
    e2e_screen | grep -qF "▒" && break
    sleep 0.05
  done
  if [ -s "$E2E_DIR/status" ]; then
    ended_cleanly "HIGHSCOR $kind"
    [ -s "$E2E_DIR/stderr" ] || fail "HIGHSCOR $kind: ended (status $STATUS) without a message"
    echo "bad_env: HIGHSCOR $kind: ended with: $(head -1 "$E2E_DIR/stderr")"
  else
    pid="$(program_pid)"
    rss="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)"
    [ "${rss:-0}" -lt 262144 ] || fail "HIGHSCOR $kind: $rss KiB of memory in use"
    play_and_quit "HIGHSCOR $kind" && ended_cleanly "HIGHSCOR $kind"
    echo "bad_env: HIGHSCOR $kind: played a game; it said: $(head -1 "$E2E_DIR/stderr")"
  fi
  if [ "$kind" = sparse ] && [ "$(stat -c %s "$E2E_DIR/w/HIGHSCOR")" -ne 1073741824 ]; then
    echo "bad_env: HIGHSCOR sparse: the file is now $(stat -c %s "$E2E_DIR/w/HIGHSCOR") bytes"
  fi
  e2e_stop
}

# The three cases that play a game go side by side, each on a tmux server
# of its own.
( readonly_case ) &
case_pids=($!)
for kind in directory sparse; do
  ( highscor_case "$kind" ) &
  case_pids+=($!)
done
for p in "${case_pids[@]}"; do wait "$p" || fail "a case ended early (status of its subshell)"; done

rm -f "$LSAN_SUPPRESSIONS"
failures="$(wc -l < "$FAIL_LOG")"
rm -f "$FAIL_LOG"
[ "$failures" = 0 ] || { echo "bad_env: $failures failed" >&2; exit 1; }
echo "PASS bad_env_test"
