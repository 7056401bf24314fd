#!/usr/bin/env bash
# High scores end to end: the default file is created at start-up, a game that
# scores asks for a name and writes it at its rank, and the next run shows it.
# Usage: high_scores_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 1; }

e2e_start high_scores

# From the start of a run to the game screen: past the title and the
# instructions, then level 1, no junk, erase at each level.
to_game_screen() {
  e2e_wait "Press any Key to Continue" 60 || e2e_fail "no instructions screen"
  e2e_keys x
  e2e_wait "Skill level (1-7)" || e2e_fail "no options screen"
  e2e_keys 1 Enter
  e2e_wait "Number of initial junk rows" || e2e_fail "no junk question"
  e2e_keys 0 Enter
  e2e_wait "Erase screen after each level" || e2e_fail "no erase question"
  e2e_keys Y Enter
  e2e_wait "Press Enter!" || e2e_fail "no ready line"
  e2e_keys Enter
  e2e_wait "HIGH SCORES" || e2e_fail "no high-score table beside the well"
}

# The pane's row N (1-based).
row() { e2e_screen | sed -n "${1}p"; }

start_run() {
  e2e_reset
  e2e_run "'$BIN' 2> err.txt"
}

finish_run() {
  e2e_wait "PLAY AGAIN (Y/N)" 30 || e2e_fail "no play-again question"
  e2e_keys n
  local status
  status="$(e2e_wait_exit 10)" || e2e_fail "the program did not end"
  [ "$status" = 0 ] || e2e_fail "exit status $status"
  [ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "unexpected message: $(cat "$E2E_DIR/err.txt")"
}

# --- first run: no file yet ---
[ ! -e "$E2E_DIR/HIGHSCOR" ] || e2e_fail "HIGHSCOR exists before the first run"
start_run
to_game_screen

# Expected files are built byte for byte outside the run's folder.
EXPECT_DIR="$(mktemp -d)"
trap 'rm -rf "$EXPECT_DIR"; e2e_stop' EXIT
printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9 10 > "$EXPECT_DIR/default"
cmp -s "$E2E_DIR/HIGHSCOR" "$EXPECT_DIR/default" || e2e_fail "default file differs: $(od -c "$E2E_DIR/HIGHSCOR" | head)"
[ "$(stat -c %s "$E2E_DIR/HIGHSCOR")" = 130 ] || e2e_fail "default file is not 130 bytes"
for r in $(seq 6 15); do
  line="$(row "$r")"
  [ "${line:0:18}" = " 0         _______" ] || e2e_fail "row $r of the table: '${line:0:18}'"
done

# Drop every piece at once until the well fills and the name is asked for.
for i in $(seq 1 200); do
  if e2e_screen | grep -qF "ENTER NAME (8 LETTERS)"; then break; fi
  e2e_keys Space
  sleep 0.15
done
e2e_wait "ENTER NAME (8 LETTERS)" 30 || e2e_fail "no name prompt after the game ended"
score="$(row 1 | sed -n 's/^SCORE = *\(-\{0,1\}[0-9][0-9]*\).*/\1/p')"
[ -n "$score" ] && [ "$score" -gt 0 ] || e2e_fail "no score shown: '$(row 1)'"
sleep 0.3
e2e_keys -l 'TESTER99XYZ'
e2e_keys Enter
e2e_wait " TESTER99 " || e2e_fail "the table was not redrawn with the new name"
finish_run

{ printf '%s,"TESTER99"\r\n' "$score"; printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9; } > "$EXPECT_DIR/saved"
cmp -s "$E2E_DIR/HIGHSCOR" "$EXPECT_DIR/saved" || e2e_fail "saved file differs (score shown $score): $(od -c "$E2E_DIR/HIGHSCOR" | head -3)"
leftovers="$(ls -A "$E2E_DIR" | grep -v -x -e HIGHSCOR -e err.txt -e status -e stty.before -e stty.after || true)"
[ -z "$leftovers" ] || e2e_fail "files left beside HIGHSCOR: $leftovers"

# --- second run: the entry stands beside the well ---
start_run
to_game_screen
line="$(row 6)"
want="$(printf ' %s ' "$score")"
[ "${line:0:${#want}}" = "$want" ] || e2e_fail "rank 1 score on row 6: '$line'"
[ "${line:11:8}" = "TESTER99" ] || e2e_fail "rank 1 name on row 6: '$line'"
e2e_keys Escape
finish_run
cmp -s "$E2E_DIR/HIGHSCOR" "$EXPECT_DIR/saved" || e2e_fail "a game that did not qualify changed the file"

echo "PASS high scores"
