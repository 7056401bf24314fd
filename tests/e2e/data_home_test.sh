#!/usr/bin/env bash
# --data-home, as the desktop's menu entry starts the game: the high scores
# go to the game's folder among the player's data, whatever folder it is
# started in. The folders are made private when missing (HOME's
# .local/share, or XDG_DATA_HOME), a score saved there is read there the
# next time, --record refuses that file whether it is there yet or not, a
# recording keeps the file by its own name and replays the same without
# --data-home, and a symbolic link in the folder's place is left alone.
# Usage: data_home_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 1; }

e2e_start data_home
export SDL_AUDIODRIVER=dummy
HOMES="$E2E_HOME/homes"
mkdir -p "$HOMES"

# A run in the main pane, its standard error in err.txt. Usage: run ENV... -- ARGS...
run() {
  local envs=() a
  while [ "$1" != "--" ]; do envs+=("$(printf '%q' "$1")"); shift; done
  shift
  local args=""
  for a in "$@"; do args+=" $(printf '%q' "$a")"; done
  e2e_reset
  e2e_run "env -u XDG_DATA_HOME ${envs[*]} '$BIN'$args 2> err.txt"
}

# From the instructions into play, Escape at once (no score), and N.
play_nothing_and_quit() {
  e2e_into_play main || e2e_fail "no game"
  e2e_keys Escape
  e2e_wait "PLAY AGAIN (Y/N)" 30 || e2e_fail "no play-again question"
  e2e_keys n
  status="$(e2e_wait_exit 10)" || e2e_fail "the program did not end"
}

mode_of() { stat -c %a "$1"; }
cwd_files() { ls -A "$E2E_DIR" | grep -vxE 'status|stty\.(before|after)|err\.txt|[a-z]+\.vxr' || true; }

# --- HOME's .local/share, made private, with a score saved in it.
home="$HOMES/kim"
mkdir -p "$home"
chmod 755 "$home"
data="$home/.local/share/virxanel"
run HOME="$home" -- --data-home
e2e_wait "Press any Key" 60 || e2e_fail "no instructions page"
[ "$(stat -c %s "$data/HIGHSCOR" 2>/dev/null)" = 130 ] || e2e_fail "no default file in $data"
for folder in "$home/.local" "$home/.local/share" "$data"; do
  [ "$(mode_of "$folder")" = 700 ] || e2e_fail "$folder was made with mode $(mode_of "$folder"), not 700"
done
[ "$(mode_of "$home")" = 755 ] || e2e_fail "the home folder's mode changed to $(mode_of "$home")"
e2e_into_play main || e2e_fail "no game"
sleep 0.5
e2e_keys Space
sleep 1
e2e_keys Escape
e2e_wait "ENTER NAME" 30 || e2e_fail "a dropped piece scored nothing"
sleep 0.3
e2e_keys Data Enter
e2e_wait "PLAY AGAIN (Y/N)" 10 || e2e_fail "no play-again question"
e2e_no_ends_with 0
head -n 1 "$data/HIGHSCOR" | grep -q '^[1-9][0-9]*,"Data"' || e2e_fail "the score was not saved in $data: $(head -c 60 "$data/HIGHSCOR")"
[ -z "$(cwd_files)" ] || e2e_fail "files in the folder it was started in: $(cwd_files)"

# The next run, from another folder, shows it beside the well; and a
# recording of it names the file HIGHSCOR, not where it is kept.
run HOME="$home" -- --data-home --record session.vxr
e2e_into_play main || e2e_fail "no game"
e2e_wait "Data" 5 || e2e_fail "the saved name is not in the table"
e2e_keys Escape
e2e_wait "PLAY AGAIN (Y/N)" 30 || e2e_fail "no play-again question"
e2e_no_ends_with 0
name_hex="$(printf HIGHSCOR | od -An -tx1 | tr -d ' \n')"
grep -q "^file $name_hex read " "$E2E_DIR/session.vxr" ||
  e2e_fail "the recording does not keep the file as HIGHSCOR: $(grep '^file' "$E2E_DIR/session.vxr" | cut -c 1-80)"
! grep -q "$home" "$E2E_DIR/session.vxr" || e2e_fail "the recording tells where the player keeps the file"
# Replayed with no high-score file here, it shows the recorded table.
run -- --replay session.vxr
e2e_wait "Data" 60 || e2e_fail "the replay does not show the recorded table"
e2e_keys x
e2e_wait_exit 10 >/dev/null || e2e_fail "the replay did not stop"
[ -z "$(cwd_files)" ] || e2e_fail "the replay wrote files: $(cwd_files)"

# --record refuses the file, and leaves it as it is.
cp "$data/HIGHSCOR" "$E2E_HOME/HIGHSCOR.before"
run HOME="$home" -- --data-home --record "$data/HIGHSCOR"
status="$(e2e_wait_exit 10)" || e2e_fail "--record into the high-score file did not end"
[ "$status" = 1 ] && grep -q "it is the high-score file" "$E2E_DIR/err.txt" ||
  e2e_fail "--record into the high-score file: status $status, $(cat "$E2E_DIR/err.txt")"
cmp -s "$E2E_HOME/HIGHSCOR.before" "$data/HIGHSCOR" || e2e_fail "--record changed the high-score file"
# Also before the game has made it.
fresh="$HOMES/new"
mkdir -p "$fresh"
run HOME="$fresh" -- --data-home --record "$fresh/.local/share/virxanel/HIGHSCOR"
status="$(e2e_wait_exit 10)" || e2e_fail "--record into a high-score file to be made did not end"
[ "$status" = 1 ] && grep -q "it is the high-score file" "$E2E_DIR/err.txt" ||
  e2e_fail "--record into a high-score file to be made: status $status, $(cat "$E2E_DIR/err.txt")"
[ -z "$(ls -A "$fresh/.local/share/virxanel")" ] || e2e_fail "--record wrote into the game's folder"

# --- XDG_DATA_HOME, an absolute path, wins over HOME.
run HOME="$HOMES/unused" XDG_DATA_HOME="$E2E_HOME/xdg/data" -- --data-home
e2e_wait "Press any Key" 60 || e2e_fail "no instructions page"
[ "$(stat -c %s "$E2E_HOME/xdg/data/virxanel/HIGHSCOR" 2>/dev/null)" = 130 ] || e2e_fail "no default file in XDG_DATA_HOME"
[ ! -e "$HOMES/unused" ] || e2e_fail "HOME was used beside XDG_DATA_HOME"
e2e_keys Escape

# --- A symbolic link in the folder's place: nothing read or written there.
linked="$HOMES/linked"
mkdir -p "$linked/.local/share" "$E2E_HOME/elsewhere"
ln -s "$E2E_HOME/elsewhere" "$linked/.local/share/virxanel"
run HOME="$linked" -- --data-home
play_nothing_and_quit
[ "$status" = 0 ] || e2e_fail "exit status $status with a linked folder"
grep -qx "virxanel: $linked/.local/share/virxanel is a symbolic link and is left alone; no high score is saved" \
  "$E2E_DIR/err.txt" || e2e_fail "a linked folder was not told: $(cat "$E2E_DIR/err.txt")"
[ -z "$(ls -A "$E2E_HOME/elsewhere")" ] || e2e_fail "files were written where the link points"

echo "PASS"
