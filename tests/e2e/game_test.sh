#!/usr/bin/env bash
# One game of the real program in an 80x25 tmux pane: title and instructions,
# the options screen, a piece moved and dropped with the real keys, Escape,
# the name entry, "PLAY AGAIN (Y/N)" answered N, and the terminal given back.
# Usage: game_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }

work="$(mktemp -d)"
# The command line is read before the terminal is touched: --help and
# --version answer on standard output, anything else is one line on
# standard error naming the program and pointing to --help.
while IFS='|' read -r args want_status want_out want_err; do
  set +e
  # shellcheck disable=SC2086
  "$BIN" $args </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  [ "$rc" = "$want_status" ] || { echo "FAIL: virxanel $args ended with $rc, not $want_status" >&2; exit 1; }
  if [ -n "$want_out" ]; then
    grep -qxF -- "$want_out" "$work/out" || { echo "FAIL: virxanel $args printed: $(cat "$work/out")" >&2; exit 1; }
    [ ! -s "$work/err" ] || { echo "FAIL: virxanel $args wrote to stderr: $(cat "$work/err")" >&2; exit 1; }
  fi
  if [ -n "$want_err" ]; then
    [ "$(wc -l <"$work/err")" = 1 ] && grep -qF -- "$want_err" "$work/err" ||
      { echo "FAIL: virxanel $args said: $(cat "$work/err")" >&2; exit 1; }
    [ ! -s "$work/out" ] || { echo "FAIL: virxanel $args wrote to stdout" >&2; exit 1; }
  fi
done <<'EOF2'
--help|0|See man 6 virxanel.|
--version|0|virxanel 1.1.0|
--level 3|2||virxanel: unknown argument '--level' (see virxanel --help)
--record|2||virxanel: --record needs a file name (see virxanel --help)
EOF2
rm -rf "$work"

e2e_start game 80 25
e2e_run "'$BIN'"

# The columns (1-based) of the screen cells of rows 2..20 inside the well
# that show a block, one per line.
block_columns() {
  local screen line row col
  screen="$(e2e_screen)"
  row=0
  while IFS= read -r line; do
    row=$((row + 1))
    ((row >= 2 && row <= 20)) || continue
    for ((col = 30; col <= 49; col++)); do
      [ "${line:col-1:1}" = "▒" ] && echo "$col"
    done
  done <<<"$screen"
}
leftmost() { block_columns | sort -n | head -1; }
# The piece's leftmost column once it is no longer FROM, or FROM when it
# stays there for 3 s (a key that moves a piece is seen as soon as the game
# has taken it, however busy the machine).
leftmost_after_move() {
  local from="$1" c i
  for ((i = 0; i < 60; i++)); do
    c="$(leftmost)"
    if [ -n "$c" ] && [ "$c" != "$from" ]; then echo "$c"; return 0; fi
    sleep 0.05
  done
  echo "$from"
}

# The title and the instructions come first; without them the options
# screen opens at once.
instructions=0
for ((i = 0; i < 1200; i++)); do
  screen="$(e2e_screen)"
  if grep -qF "Press any Key to Continue" <<<"$screen"; then instructions=1; break; fi
  if grep -qF "Skill level (1-7)" <<<"$screen"; then break; fi
  sleep 0.05
done
((i < 1200)) || e2e_fail "neither the instructions nor the options screen appeared"

if ((instructions)); then
  # The key that leaves the instructions answers the skill level: level 1.
  # (Keys pressed while the page is being drawn are discarded: give it a moment.)
  sleep 0.3
  e2e_keys Enter
else
  e2e_wait "Skill level (1-7)"
  e2e_keys 1 Enter
fi
e2e_wait "(0-10)? " || e2e_fail "no junk-rows question"
e2e_keys 0 Enter
e2e_wait "(Y/N)? " || e2e_fail "no erase question"
e2e_keys n Enter
e2e_wait "Ready or Not...Press Enter!" || e2e_fail "no Ready line"
grep -qF "Skill level (1-7)? 1" <<<"$(e2e_screen)" || e2e_fail "skill level 1 not shown"
e2e_keys Enter

e2e_wait "SCORE =  0" || e2e_fail "no score"
e2e_wait "LEVEL =  1" || e2e_fail "no level"
grep -qF "╔════════════════════╗" <<<"$(e2e_screen)" || e2e_fail "no frame of the well"

# Wait for the first piece to show inside the well.
for ((i = 0; i < 100; i++)); do
  c0="$(leftmost)"
  [ -n "$c0" ] && break
  sleep 0.05
done
[ -n "$c0" ] || e2e_fail "no piece in the well"

# Left moves the piece one cell (two screen columns) unless it stands at the wall.
e2e_keys Left
c1="$(leftmost_after_move "$c0")"
if ((c0 > 30)); then ((c1 == c0 - 2)) || e2e_fail "Left moved the piece from column $c0 to $c1"; fi
e2e_keys Right
c2="$(leftmost_after_move "$c1")"
((c2 == c1 + 2 || c2 == c1)) || e2e_fail "Right moved the piece from column $c1 to $c2"
((c2 == c1 + 2)) || echo "note: the piece stood at the right wall" >&2
e2e_keys Up
sleep 0.3
[ -n "$(leftmost)" ] || e2e_fail "the piece vanished after a turn"
echo "piece leftmost column: $c0, after Left $c1, after Right $c2" >&2

# Space drops it: the landing scores.
e2e_keys Space
for ((i = 0; i < 200; i++)); do
  grep -qE "SCORE = +[1-9]" <<<"$(e2e_screen)" && break
  sleep 0.05
done
((i < 200)) || e2e_fail "the dropped piece did not score"

# Escape gives up; the score beats the default table, so a name is asked first.
e2e_keys Escape
e2e_wait "ENTER NAME (8 LETTERS)" 15 || e2e_fail "no name prompt after Escape"
e2e_keys E 2 E Enter
e2e_wait "PLAY AGAIN (Y/N)" 10 || e2e_fail "no PLAY AGAIN question"
grep -qF "GAME OVER" <<<"$(e2e_screen)" || e2e_fail "no GAME OVER"
e2e_keys N

status="$(e2e_wait_exit 10)" || e2e_fail "the program did not end"
[ "$status" = 0 ] || e2e_fail "exit status $status"
cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
  e2e_fail "terminal modes not restored: $(cat "$E2E_DIR/stty.before") vs $(cat "$E2E_DIR/stty.after")"
grep -q '"E2E"' "$E2E_DIR/HIGHSCOR" || e2e_fail "the new high score was not saved"
echo "PASS"
