#!/usr/bin/env bash
# The game in a window on a private X display: the window's size, the
# instructions page (also resized) and the answered options screen pixel for
# pixel as the renderer draws them, a piece moved and dropped with real key events,
# Escape, a name typed as text (with a letter outside ASCII), "N", the exit
# status and the high-score file; then, started with no terminal, the game
# opens the window by itself, and closing it ends the program at once with
# status 129.
# Usage: window_test.sh BUILD_DIR
source "$(dirname "$0")/window_lib.sh"

e2e_program_and_tool "$1" render_screen_tool
WIN_KEEP="$BUILD"

# With no display to open, --window says so on one line and ends with 1.
set +e
why="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" --window </dev/null 2>&1 >/dev/null)"
rc=$?
set -e
[ "$rc" = 1 ] || { echo "FAIL: --window without a display gave exit status $rc" >&2; exit 1; }
[ "$(wc -l <<<"$why")" = 1 ] && grep -q "DISPLAY" <<<"$why" || { echo "FAIL: --window without a display: $why" >&2; exit 1; }

# 1600x1000 holds the picture twice over, frame and panels included.
win_start_display 1600 1000
WIN_SCALE=2
P="$WIN_DIR"
win_expect_game_screens "$TOOL"
# In a window of 1000x700 the picture fits once, centred.
WIN_SCALE=1 WIN_X0=140 WIN_Y0=150 win_expect instructions_small "$P/instructions.ppm" 1 10 22 62 3 32 17

win_run "$BIN" --window
eval "$(xdotool getwindowgeometry --shell "$WIN_ID" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
[ "${WIDTH}x$HEIGHT" = "1440x800" ] || win_fail "the window opened at ${WIDTH}x$HEIGHT, not 1440x800"

# The title falls into place, then the instructions wait for a key.
win_wait instructions 30 || win_fail "the instructions page is not the renderer's"
cp "$WIN_DIR/now.png" "$BUILD/window_instructions.png"

# Resized, the window shows the picture at the largest scale that fits.
xdotool windowsize --sync "$WIN_ID" 1000 700
win_wait instructions_small 10 || win_fail "the picture is not centred at scale 1 in a 1000x700 window"
xdotool windowsize --sync "$WIN_ID" 1440 800
win_wait instructions 10 || win_fail "the picture did not grow back to scale 2"

win_answer_options
win_wait options 10 || win_fail "the answered options screen is not the renderer's"
win_keys Return

# The piece falls; a move, a turn and a drop change the picture each time.
sleep 1.5
win_shot "$P/falling.png"
for key in Left Right Up space; do
  win_keys "$key"
  changed=0
  for ((i = 0; i < 25; i++)); do
    sleep 0.2
    win_shot "$P/after.png"
    if [ "$(win_diff "$P/falling.png" "$P/after.png")" != 0 ]; then changed=1; break; fi
  done
  ((changed)) || win_fail "$key changed nothing in the window"
  cp "$P/after.png" "$P/falling.png"
done
cp "$P/after.png" "$BUILD/window_game.png"

# Escape gives up; the dropped piece scored, which beats the default table.
win_keys Escape
win_wait name_prompt 15 || win_fail "no name prompt after Escape"
sleep 0.3
win_type "Zoë W"
win_keys Return
win_wait play_again 10 || win_fail "no PLAY AGAIN question"
cp "$WIN_DIR/now.png" "$BUILD/window_game_over.png"
win_type N
status="$(win_wait_exit 10)" || win_fail "the program did not end"
[ "$status" = 0 ] || win_fail "exit status $status"
# The name in code page 437: ë is 0x89.
grep -q "\"Zo$(printf '\x89') W\"" "$WIN_DIR/run/HIGHSCOR" || win_fail "the name was not saved: $(od -c "$WIN_DIR/run/HIGHSCOR" | head -3)"

# Started with no terminal where a display is, as a desktop launcher starts
# it, the game opens its window by itself. Closing the window then ends the
# program at once, with the status of a hang-up, and leaves the high-score
# file as it was.
cp "$WIN_DIR/run/HIGHSCOR" "$P/HIGHSCOR.before"
win_run "$BIN"
win_wait instructions 30 || win_fail "no instructions the second time"
win_close
status="$(win_wait_exit 5)" || win_fail "closing the window did not end the program"
[ "$status" = 129 ] || win_fail "closing the window gave exit status $status, not 129"
cmp -s "$P/HIGHSCOR.before" "$WIN_DIR/run/HIGHSCOR" || win_fail "closing the window changed the high-score file"
echo "PASS"
