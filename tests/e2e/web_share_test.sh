#!/usr/bin/env bash
# Recordings across the page and the terminal: a game played and saved on
# the page replays in the terminal (virxanel --replay, under tmux) to the
# same final screen, score and table; a game recorded in the terminal
# replays on the page to the same final screen (web_share_test.py).
# Usage: web_share_test.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/web_lib.sh" "$1"
BIN="$BUILD_DIR/virxanel"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 1; }

e2e_start web_share

# --- the page's game, replayed in the terminal.
web_python web_share_test.py record "$WEB" "$E2E_DIR"
[ -s "$E2E_DIR/page.vxr" ] || e2e_fail "the page saved no game"
e2e_run "'$BIN' --replay page.vxr 2> err.txt"
e2e_wait "PLAY AGAIN (Y/N)" 90 || e2e_fail "the page's game did not replay to its end"
sleep 1
e2e_screen | sed 's/ *$//' | head -25 > "$E2E_DIR/native.txt"
diff "$E2E_DIR/page-screen.txt" "$E2E_DIR/native.txt" >&2 || e2e_fail "the terminal ended on another screen"
e2e_keys q
status="$(e2e_wait_exit 10)" || e2e_fail "a key did not stop the replay"
[ "$status" = 0 ] || e2e_fail "replay exit status $status"
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "unexpected message: $(cat "$E2E_DIR/err.txt")"
[ ! -e "$E2E_DIR/HIGHSCOR" ] || e2e_fail "the replay wrote HIGHSCOR"

# --- a game recorded in the terminal, for the page to replay.
e2e_reset
e2e_run "'$BIN' --record terminal.vxr"
e2e_wait "Press any Key to Continue" 60 || e2e_fail "no instructions screen"
e2e_keys 3
e2e_wait "Skill level (1-7)" || e2e_fail "no options screen"
e2e_keys Enter
sleep 0.2
e2e_keys 1 Enter
sleep 0.2
e2e_keys y Enter
e2e_wait "Press Enter!" || e2e_fail "no ready line"
e2e_keys Enter
e2e_wait "HIGH SCORES" || e2e_fail "no game screen"
e2e_play_keys Right Up Space Left Left Space Up Space
e2e_give_up_named T E R M
# N changes nothing on the screen: this is the one the game ends on.
sleep 0.3
e2e_screen | sed 's/ *$//' | head -25 > "$E2E_DIR/terminal-screen.txt"
e2e_no_ends_with 0

web_python web_share_test.py terminal "$WEB" "$E2E_DIR"
echo PASS
