#!/usr/bin/env bash
# High-score files that cannot be used, end to end: each is played to a new
# high score, and the program must then tell every problem on a line of its
# own once the terminal is given back, and leave the file as it was.
#   - HIGHSCOR a directory: the reading and the save both fail, two lines;
#   - HIGHSCOR a symbolic link to a private file: one line, the link and
#     the file untouched, nothing of the file shown;
#   - HIGHSCOR read-only (no write bits, which holds for root too): one line,
#     the file unchanged.
# Usage: high_score_faults_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }

e2e_start high_score_faults

run_in() {  # NAME: start the program in session NAME, in folder $E2E_DIR/NAME
  e2e_tmux new-session -d -x 80 -y 25 -s "$1" "cd '$E2E_DIR/$1'; '$BIN' 2> err.txt; echo \$? > status; sleep 600"
}
screen_of() { e2e_tmux capture-pane -p -t "$1"; }

# Past the title and the instructions, a game on level 1 with every piece
# dropped at once until the name is asked for, a name, and no second game.
# The screens it went through are kept in screens.txt.
play_to_high_score() {
  local name="$1" d="$E2E_DIR/$1" i
  e2e_wait_shows "$name" "Press any Key to Continue" 60 || return 1
  screen_of "$name" >> "$d/screens.txt"
  e2e_keys_to "$name" x
  e2e_wait_shows "$name" "Skill level (1-7)" 10 || return 1
  e2e_keys_to "$name" 1 Enter
  e2e_wait_shows "$name" "Number of initial junk rows" 10 || return 1
  e2e_keys_to "$name" 0 Enter
  e2e_wait_shows "$name" "Erase screen after each level" 10 || return 1
  e2e_keys_to "$name" Y Enter
  e2e_wait_shows "$name" "Press Enter!" 10 || return 1
  e2e_keys_to "$name" Enter
  e2e_wait_shows "$name" "HIGH SCORES" 10 || return 1
  screen_of "$name" >> "$d/screens.txt"
  for ((i = 0; i < 200; i++)); do
    screen_of "$name" | grep -qF "ENTER NAME (8 LETTERS)" && break
    e2e_keys_to "$name" Space
    sleep 0.15
  done
  e2e_wait_shows "$name" "ENTER NAME (8 LETTERS)" 30 || return 1
  sleep 0.3
  e2e_keys_to "$name" -l "FAULTY"
  e2e_keys_to "$name" Enter
  e2e_wait_shows "$name" " FAULTY " 10 || return 1
  screen_of "$name" >> "$d/screens.txt"
  e2e_wait_shows "$name" "PLAY AGAIN (Y/N)" 30 || return 1
  e2e_keys_to "$name" n
  for ((i = 0; i < 200; i++)); do
    [ -s "$d/status" ] && return 0
    sleep 0.05
  done
  echo "$name: the program did not end" >&2
  return 1
}

# What stands in a folder: each entry with its type, its bytes or where it
# points, and its mode.
inventory() {
  local dir="$1" f
  for f in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    case "$(basename "$f")" in err.txt | status | screens.txt) continue ;; esac
    if [ -L "$f" ]; then
      echo "$(basename "$f") link $(readlink "$f")"
    elif [ -d "$f" ]; then
      echo "$(basename "$f") folder $(stat -c %a "$f")"
    else
      echo "$(basename "$f") file $(stat -c %a "$f") $(od -An -tx1 "$f" | tr -d ' \n' | md5sum)"
    fi
  done
}

TABLE="$(printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9 10)"
mkdir -p "$E2E_DIR/folder" "$E2E_DIR/link" "$E2E_DIR/readonly"
mkdir "$E2E_DIR/folder/HIGHSCOR"
printf '5,"SECRET"\r\n' > "$E2E_DIR/link/private"
chmod 600 "$E2E_DIR/link/private"
ln -s private "$E2E_DIR/link/HIGHSCOR"
printf '%s' "$TABLE" > "$E2E_DIR/readonly/HIGHSCOR"
chmod 444 "$E2E_DIR/readonly/HIGHSCOR"

cases=(folder link readonly)
declare -A told=(
  [folder]=$'virxanel: could not read high scores from HIGHSCOR: Is a directory\nvirxanel: could not save high scores to HIGHSCOR: Is a directory'
  [link]='virxanel: HIGHSCOR is a symbolic link and is left alone; no high score is saved'
  [readonly]='virxanel: could not save high scores to HIGHSCOR: the file is read-only'
)
declare -A before
pids=()
for c in "${cases[@]}"; do
  before[$c]="$(inventory "$E2E_DIR/$c")"
  run_in "$c"
  play_to_high_score "$c" > "$E2E_DIR/$c.play" 2>&1 &
  pids+=($!)
done
failures=0
for i in "${!cases[@]}"; do
  c="${cases[i]}"
  if ! wait "${pids[i]}"; then
    echo "FAIL: $c: $(cat "$E2E_DIR/$c.play")" >&2
    failures=$((failures + 1))
    continue
  fi
  d="$E2E_DIR/$c"
  [ "$(cat "$d/status")" = 0 ] || { echo "FAIL: $c: exit status $(cat "$d/status")" >&2; failures=$((failures + 1)); }
  if [ "$(cat "$d/err.txt")" != "${told[$c]}" ]; then
    echo "FAIL: $c: the player was told \"$(cat "$d/err.txt")\", not \"${told[$c]}\"" >&2
    failures=$((failures + 1))
  fi
  if [ "$(inventory "$d")" != "${before[$c]}" ]; then
    echo "FAIL: $c: the folder changed: $(inventory "$d") (was ${before[$c]})" >&2
    failures=$((failures + 1))
  fi
  if grep -q SECRET "$d/screens.txt"; then
    echo "FAIL: $c: the file a link points to was shown" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || exit 1
echo "PASS high score faults"
