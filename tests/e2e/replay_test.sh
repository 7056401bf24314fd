#!/usr/bin/env bash
# Recorded sessions end to end: a game played with --record in the terminal
# is shown again by --replay to the same final screen, without writing the
# high-score file; a damaged recording is told on one line.
# Usage: replay_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 1; }

e2e_start replay

# --- the recorded session: junk rows, a few moves and drops, Escape, a name.
e2e_run "'$BIN' --record game.vxr 2> err.txt"
e2e_wait "Press any Key to Continue" 60 || e2e_fail "no instructions screen"
e2e_keys x
e2e_wait "Skill level (1-7)" || e2e_fail "no options screen"
e2e_keys 2 Enter
e2e_wait "Number of initial junk rows" || e2e_fail "no junk question"
e2e_keys 3 Enter
e2e_wait "Erase screen after each level" || e2e_fail "no erase question"
e2e_keys n Enter
e2e_wait "Press Enter!" || e2e_fail "no ready line"
e2e_keys Enter
e2e_wait "HIGH SCORES" || e2e_fail "no game screen"
e2e_play_keys Left Up Space Right Right Space Up Left Space
e2e_give_up_named T M U X
sleep 0.3
e2e_screen > "$E2E_DIR/played.txt"
e2e_no_ends_with 0
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "unexpected message: $(cat "$E2E_DIR/err.txt")"
rec="$E2E_DIR/game.vxr"
head -1 "$rec" | grep -qx "VIRXANEL recording 1" || e2e_fail "no recording header: $(head -c 200 "$rec")"
tail -1 "$rec" | grep -qx "end" || e2e_fail "the recording has no end"
[ "$(stat -c %s "$rec")" -lt 8000 ] || e2e_fail "the recording is $(stat -c %s "$rec") bytes"
grep -q ",\"TMUX\"" "$E2E_DIR/HIGHSCOR" || e2e_fail "the name is not in HIGHSCOR"

# --- the replay, in a folder with another high-score file that must stay.
e2e_reset
mkdir -p "$E2E_DIR/other"
printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9 10 > "$E2E_DIR/other/HIGHSCOR"
cp "$E2E_DIR/other/HIGHSCOR" "$E2E_DIR/other.before"
e2e_run "(cd other && '$BIN' --replay ../game.vxr 2> ../err.txt)"
e2e_wait "PLAY AGAIN (Y/N)" 90 || e2e_fail "the replay did not reach the end"
sleep 1
e2e_screen > "$E2E_DIR/replayed.txt"
diff "$E2E_DIR/played.txt" "$E2E_DIR/replayed.txt" >&2 || e2e_fail "the replay ended on another screen"
[ ! -s "$E2E_DIR/status" ] || e2e_fail "the replay ended before a key"
e2e_keys q
status="$(e2e_wait_exit 10)" || e2e_fail "a key did not stop the replay"
[ "$status" = 0 ] || e2e_fail "replay exit status $status"
cmp -s "$E2E_DIR/other/HIGHSCOR" "$E2E_DIR/other.before" || e2e_fail "the replay wrote HIGHSCOR"
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "unexpected message: $(cat "$E2E_DIR/err.txt")"

# --- a key stops a replay half-way.
e2e_reset
e2e_run "(cd other && '$BIN' --replay ../game.vxr)"
e2e_wait "HIGH SCORES" 60 || e2e_fail "the replay shows no game"
e2e_keys q
status="$(e2e_wait_exit 10)" || e2e_fail "a key did not stop the replay half-way"
[ "$status" = 0 ] || e2e_fail "stopped replay exit status $status"

# --- damaged and foreign files: one line and status 1, the terminal untouched.
head -c 200 "$rec" > "$E2E_DIR/cut.vxr"
sed 's/^key \([0-9]*\) /key x /' "$rec" > "$E2E_DIR/bad.vxr"
printf 'hello\n' > "$E2E_DIR/foreign.vxr"
for f in bad foreign missing; do
  set +e
  "$BIN" --replay "$E2E_DIR/$f.vxr" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err"
  rc=$?
  set -e
  [ "$rc" = 1 ] || e2e_fail "--replay $f.vxr ended with $rc"
  [ "$(wc -l <"$E2E_DIR/err")" = 1 ] || e2e_fail "--replay $f.vxr said: $(cat "$E2E_DIR/err")"
  [ ! -s "$E2E_DIR/out" ] || e2e_fail "--replay $f.vxr wrote to stdout"
done
echo PASS
