#!/usr/bin/env bash
# The window played with a game controller (SDL's virtual one) on a private
# X display: first the window machine's own tests of the controls, the
# repeat and the controllers plugged in and out; then a whole game with the
# controller alone, plugged in while the title runs: Start through the
# instructions and the three options (level 1, no junk, erase), the piece
# moved both ways by the d-pad and the stick, rotated by A and by the d-pad,
# held to repeat and dropped by B, Back to give up, Start for an empty name
# and Start at "PLAY AGAIN (Y/N)", which ends the program; the screens
# checked pixel for pixel against the renderer's, and the score saved.
# Usage: window_gamepad_test.sh BUILD_DIR
source "$(dirname "$0")/window_lib.sh"

BUILD="$(cd "$1" && pwd)"
CHECKS="$BUILD/tests/machines/window/window_gamepad_display_tests"
PLAYER="$BUILD/bench/window_pad_player"
TOOL="$BUILD/tests/render_screen_tool"
for f in "$CHECKS" "$PLAYER" "$TOOL"; do [ -x "$f" ] || { echo "FAIL: no program at $f" >&2; exit 1; }; done
WIN_KEEP="$BUILD"

win_start_display 1600 1000
"$CHECKS" --gtest_brief=1 >"$WIN_DIR/checks.log" 2>&1 || { cat "$WIN_DIR/checks.log" >&2; win_fail "the window's controller checks failed"; }

WIN_SCALE=2
P="$WIN_DIR"
# The renderer's options were answered Enter, 0, n: the erase answer (row
# 12 from column 56) differs from the "Yes" that Start gives.
win_expect_game_screens "$TOOL" 12 56 8

PAD_LOG="$WIN_DIR/pad.log"
KEY_LOG="$WIN_DIR/keys.log"
mkfifo "$WIN_DIR/pad"
exec 4<>"$WIN_DIR/pad"
VX_WINDOW_LATENCY_LOG="$KEY_LOG" win_run "$PLAYER" "$WIN_DIR/pad" "$PAD_LOG"

# A command to the controller, once it is done.
pad() {
  local before i
  before="$(cat "$PAD_LOG" 2>/dev/null | wc -l)"
  echo "$*" >&4
  for ((i = 0; i < 100; i++)); do
    [ "$(wc -l <"$PAD_LOG")" -gt "$before" ] && break
    sleep 0.02
  done
  [ "$(wc -l <"$PAD_LOG")" -gt "$before" ] || win_fail "the controller did not do: $*"
  ! tail -n 1 "$PAD_LOG" | grep -q '^error' || win_fail "the controller could not do: $*"
}
tap() { pad down "$1"; sleep 0.06; pad up "$1"; }
keys_given() { grep -c '^key' "$KEY_LOG" || true; }

# Plugged in while the title falls into place. SDL hands a controller's
# buttons only to the window that has the focus.
pad plug-in
win_wait instructions 30 || win_fail "the instructions page is not the renderer's"
xdotool windowfocus --sync "$WIN_ID"
# Keys pressed while the page is being drawn are discarded: give it a moment.
sleep 0.3
# Start leaves the page and, still waiting, answers the skill level: 1.
tap start
sleep 0.5
tap start
sleep 0.5
tap start
win_wait options 10 || win_fail "the options answered with Start are not the renderer's"
cp "$WIN_DIR/now.png" "$BUILD/window_pad_options.png"
tap start

# The piece falls; each control changes the picture.
sleep 1.5
win_shot "$P/falling.png"
changed() {
  local i
  for ((i = 0; i < 25; i++)); do
    sleep 0.2
    win_shot "$P/after.png"
    if [ "$(win_diff "$P/falling.png" "$P/after.png")" != 0 ]; then
      cp "$P/after.png" "$P/falling.png"
      return 0
    fi
  done
  return 1
}
for button in dpleft dpright a dpup; do
  tap "$button"
  changed || win_fail "$button changed nothing in the window"
done
pad stick -32768
changed || win_fail "the stick to the left changed nothing in the window"
pad stick 0
pad stick 32767
changed || win_fail "the stick to the right changed nothing in the window"
pad stick 0

# A tap gives one key; a d-pad held for a second and a half gives the first
# and about a dozen repeats, and nothing once it is let go. How long each
# was held is taken from the controller's log, as a busy host may stretch it.
held_ms() { awk -v b="$1" '$1 == "down" && $2 == b { d = $3 } $1 == "up" && $2 == b { u = $3 } END { print int((u - d) / 1e6) }' "$PAD_LOG"; }
# The keys a hold of MS milliseconds gives: the first, then the repeats.
keys_for() { awk -v ms="$1" 'BEGIN { n = 1; if (ms >= 500) n += 1 + int((ms - 500) * 11 / 1000); print n }'; }
before="$(keys_given)"
tap dpleft
sleep 0.3
tapped="$(($(keys_given) - before))"
[ "$tapped" = "$(keys_for "$(held_ms dpleft)")" ] || win_fail "a tap of $(held_ms dpleft) ms gave $tapped keys"
before="$(keys_given)"
pad down dpright
sleep 1.5
pad up dpright
sleep 0.1
held="$(($(keys_given) - before))"
sleep 0.6
[ "$(($(keys_given) - before))" = "$held" ] || win_fail "keys came after the d-pad was let go"
# A wake late by more than a repeat loses that repeat rather than making
# it up: fewer may come, never more.
want="$(keys_for "$(held_ms dpright)")"
((held >= want - 3 && held <= want + 1)) ||
  win_fail "a d-pad held for $(held_ms dpright) ms gave $held keys, not the first and its $((want - 1)) repeats"
changed || win_fail "the held d-pad changed nothing in the window"
tap b
changed || win_fail "B dropped nothing"
cp "$P/after.png" "$BUILD/window_pad_game.png"

# Back gives up; the dropped piece scored, which beats the default table.
tap back
win_wait name_prompt 15 || win_fail "no name prompt after Back"
sleep 0.3
tap start
win_wait play_again 10 || win_fail "no PLAY AGAIN question"
cp "$WIN_DIR/now.png" "$BUILD/window_pad_game_over.png"
# Start is Enter, not Y: the program ends as it goes down.
pad down start
status="$(win_wait_exit 10)" || win_fail "the program did not end"
[ "$status" = 0 ] || win_fail "exit status $status"
head -n 1 "$WIN_DIR/run/HIGHSCOR" | grep -qE '^[1-9][0-9]*,""'$'\r''$' ||
  win_fail "no score with an empty name saved first: $(od -c "$WIN_DIR/run/HIGHSCOR" | head -3)"
echo "PASS"
