#!/usr/bin/env bash
# The same game on both native machines: a game recorded in the window
# replays in the terminal, and one recorded in the terminal replays in the
# window, each at its own pace and faster (--speed), and every one of them
# ends on the screen the recorded game ended on. That screen is the one the
# recording replays to on the in-memory console (render_screen_tool): as the
# renderer draws it for the window, pixel for pixel, and as the terminal
# shows its characters.
# Usage: cross_machine_test.sh BUILD_DIR
source "$(dirname "$0")/window_lib.sh"

e2e_program_and_tool "$1" render_screen_tool
WIN_KEEP="$BUILD"

e2e_start cross
win_start_display 1600 1000
trap 'win_stop; e2e_stop' EXIT
WIN_SCALE=2
P="$WIN_DIR"
"$TOOL" instructions "$P/instructions.ppm"
"$TOOL" options "$P/options.ppm"
win_expect instructions "$P/instructions.ppm" 1 10 22 62 3 32 17
win_expect options "$P/options.ppm" 1 1 25 80

# The terminal's screen as tmux captures it, spaces at the ends of rows left out.
terminal_screen() { e2e_screen | sed 's/ *$//'; }

# Wait until the terminal shows the text of FILE exactly (default 20 s).
terminal_wait_screen() {
  local want="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    terminal_screen >"$E2E_DIR/now.txt"
    diff -q "$want" "$E2E_DIR/now.txt" >/dev/null && return 0
    sleep 0.1
  done
  diff "$want" "$E2E_DIR/now.txt" >&2 || true
  return 1
}

# --- a game recorded in the window: moves and drops, Escape, a name.
win_run "$BIN" --window --record "$E2E_DIR/window.vxr"
win_into_play || win_fail "the window's game did not start"
sleep 1
for key in Left Up space Right Right space Up Left space; do
  win_keys "$key"
  sleep 0.4
done
win_keys Escape
sleep 3
win_type "WIN"
win_keys Return
sleep 1
"$TOOL" replay "$E2E_DIR/window.vxr" "$P/window_end.ppm" "$P/window_end.txt"
grep -q "PLAY AGAIN (Y/N)" "$P/window_end.txt" || win_fail "the window's recording does not reach PLAY AGAIN: $(cat "$P/window_end.txt")"
win_expect window_end "$P/window_end.ppm" 1 1 25 80
win_wait window_end 10 || win_fail "the window's last screen is not the one its recording replays to"
win_type n
status="$(win_wait_exit 10)" || win_fail "the window's game did not end"
[ "$status" = 0 ] || win_fail "the window's game ended with status $status"
tail -1 "$E2E_DIR/window.vxr" | grep -qx end || win_fail "the window's recording has no end"

# --- a game recorded in the terminal.
e2e_run "'$BIN' --record terminal.vxr 2> err.txt"
e2e_into_play main || e2e_fail "the terminal's game did not start"
e2e_play_keys Right Up Space Left Left Space Up Up Space
e2e_give_up_named T E R M
sleep 0.3
terminal_screen >"$E2E_DIR/terminal_played.txt"
e2e_no_ends_with 0
"$TOOL" replay "$E2E_DIR/terminal.vxr" "$P/terminal_end.ppm" "$P/terminal_end.txt"
diff "$P/terminal_end.txt" "$E2E_DIR/terminal_played.txt" >&2 ||
  e2e_fail "the terminal's last screen is not the one its recording replays to"
win_expect terminal_end "$P/terminal_end.ppm" 1 1 25 80

# --- each replayed on the other machine: made in, replayed in, speed.
length_s() { awk '$1 == "key" { t = $4 } END { printf "%d\n", t / 1e9 }' "$1"; }
while read -r made shown speed; do
  rec="$E2E_DIR/$made.vxr"
  what="a game made in the $made, replayed in the $shown at speed $speed"
  start=$SECONDS
  limit=$(($(length_s "$rec") / speed + 20))
  if [ "$shown" = terminal ]; then
    e2e_reset
    e2e_run "'$BIN' --replay '$rec' --speed $speed 2> err.txt"
    terminal_wait_screen "$P/${made}_end.txt" "$limit" || e2e_fail "$what: not the recorded last screen"
    e2e_keys q
    status="$(e2e_wait_exit 10)" || e2e_fail "$what: a key did not stop it"
  else
    win_run "$BIN" --window --replay "$rec" --speed "$speed"
    win_wait "${made}_end" "$limit" || win_fail "$what: not the recorded last screen"
    xdotool windowfocus --sync "$WIN_ID"
    win_type q
    status="$(win_wait_exit 10)" || win_fail "$what: a key did not stop it"
  fi
  [ "$status" = 0 ] || e2e_fail "$what: exit status $status"
  took=$((SECONDS - start))
  if [ "$speed" -gt 1 ] && [ "$took" -gt $(($(length_s "$rec") / 2 + 5)) ]; then
    e2e_fail "$what: took $took s of a game of $(length_s "$rec") s"
  fi
done <<'TABLE'
window terminal 1
terminal window 1
window terminal 8
terminal window 4
TABLE
echo PASS
