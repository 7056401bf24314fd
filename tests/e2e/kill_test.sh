#!/usr/bin/env bash
# The real program killed at random moments: 50 runs ended by SIGINT, SIGTERM
# or SIGHUP during the title, the instructions, the options screen, play or
# the name prompt must each exit, give the terminal its modes back (stty -g the same before
# and after) and report no sanitizer error; and runs killed with SIGKILL
# while a new high score is being saved must leave a HIGHSCOR that loads as
# a whole table of ten records, the old one or the new one.
# Usage: kill_test.sh BUILD_DIR [RUNS]
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
RUNS="${2:-50}"
SAVE_RUNS="${KILL_SAVE_RUNS:-8}"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }

e2e_start kill 80 25
RANDOM=$$

# Sessions of the one private server: k1, k2, ... each in its own folder.
run_in() {  # NAME: start the program in session NAME, folder $E2E_DIR/NAME
  local name="$1" dir="$E2E_DIR/$1"
  mkdir -p "$dir"
  e2e_tmux new-session -d -x 80 -y 25 -s "$name" \
    "cd '$dir'; stty -g > stty.before; sh -c 'echo \$\$ > pid; exec \"\$0\"' '$BIN' 2> stderr; echo \$? > status; stty -g > stty.after; sleep 600"
}
# A random delay in seconds between $1 and $2 milliseconds.
random_delay() { awk -v a="$1" -v b="$2" -v r="$RANDOM" 'BEGIN { printf "%.3f", (a + (b - a) * r / 32767) / 1000 }'; }

# One run: start, reach its stage, wait a random moment, send the signal.
killer() {
  local name="$1" sig="$2" stage="$3" dir="$E2E_DIR/$1"
  e2e_wait_file "$dir/pid" 10 || { echo "no pid" > "$dir/problem"; return; }
  case "$stage" in
    title) sleep "$(random_delay 20 3000)" ;;
    instructions) e2e_wait_shows "$name" "Press any Key" 60; sleep "$(random_delay 0 300)" ;;
    options)
      e2e_wait_shows "$name" "Press any Key" 60
      e2e_keys_to "$name" 1
      e2e_wait_shows "$name" "Skill level" 10
      sleep "$(random_delay 0 300)"
      ;;
    play)
      e2e_into_play "$name" || { echo "did not reach play" > "$dir/problem"; return; }
      local k
      for k in Left Right Up Space Left; do
        e2e_keys_to "$name" "$k"
        sleep "$(random_delay 0 250)"
      done
      ;;
    name)
      # A scoring game given up: the name prompt, a few letters typed.
      e2e_into_play "$name" || { echo "did not reach play" > "$dir/problem"; return; }
      e2e_keys_to "$name" Space
      sleep 0.5
      e2e_keys_to "$name" Escape
      e2e_wait_shows "$name" "ENTER NAME" 15 || { echo "no name prompt" > "$dir/problem"; return; }
      e2e_keys_to "$name" AB
      sleep "$(random_delay 0 300)"
      ;;
  esac
  kill "-$sig" "$(cat "$dir/pid")" 2>/dev/null || echo "already gone before $sig" > "$dir/problem"
}

# --- SIGKILL while a new high score is saved ---
# A well-formed table: ten lines of score, comma, quoted name, CR LF, nothing more.
whole_table() {
  local file="$1"
  [ -f "$file" ] || return 1
  [ "$(tr -cd '\n' < "$file" | wc -c)" = 10 ] || return 1
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || return 1
  local bad
  bad="$(LC_ALL=C grep -cvaE $'^-?[0-9]+,"[^"]*"\r$' "$file" || true)"
  [ "$bad" = 0 ]
}
# One save run: play until a piece has scored, give up, type a name, and
# kill the program a random moment after the Enter that saves it.
save_run() {
  local i="$1" name="s$1" d="$E2E_DIR/s$1" before leftovers
  if ! e2e_into_play "$name"; then
    echo "did not reach play: $(e2e_tmux capture-pane -p -t "$name")" > "$d/problem"
    return
  fi
  before="$(cat "$d/HIGHSCOR")"
  e2e_keys_to "$name" Space
  sleep 0.5
  e2e_keys_to "$name" Escape
  if ! e2e_wait_shows "$name" "ENTER NAME" 10; then
    echo "no name prompt after a scoring game: $(e2e_tmux capture-pane -p -t "$name")" > "$d/problem"
    return
  fi
  e2e_keys_to "$name" "KILL$i"
  sleep 0.2
  e2e_keys_to "$name" Enter
  sleep "$(random_delay 0 40)"
  kill -KILL "$(cat "$d/pid")" 2>/dev/null || true
  e2e_wait_file "$d/status" 10 || true
  if ! whole_table "$d/HIGHSCOR"; then
    echo "HIGHSCOR is not a whole table after SIGKILL: $(od -c "$d/HIGHSCOR" | head -20)" > "$d/problem"
  elif [ "$(cat "$d/HIGHSCOR")" != "$before" ] && ! grep -qa "\"KILL$i\"" "$d/HIGHSCOR"; then
    echo "HIGHSCOR is neither the old table nor the new one" > "$d/problem"
  fi
  # What the interrupted save left beside the file (its temporary copy).
  leftovers=$(find "$d" -maxdepth 1 -type f ! -name HIGHSCOR ! -name pid ! -name status ! -name 'stty.*' ! -name stderr ! -name problem | wc -l)
  [ "$leftovers" = 0 ] || echo "note: save run $i left $leftovers other file(s) beside HIGHSCOR: $(cd "$d" && ls)" > "$d/note"
}
# The save runs go on beside the signal runs.
save_pids=()
for ((i = 1; i <= SAVE_RUNS; i++)); do
  run_in "s$i"
  save_run "$i" &
  save_pids+=($!)
done

signals=(INT TERM HUP)
stages=(title instructions options play name)
pids=()
for ((i = 1; i <= RUNS; i++)); do
  run_in "k$i"
  echo "${signals[i % 3]} ${stages[i % 5]}" > "$E2E_DIR/k$i/plan"
  killer "k$i" "${signals[i % 3]}" "${stages[i % 5]}" &
  pids+=($!)
  sleep 0.02
done
for p in "${pids[@]}"; do wait "$p" || true; done

failures=0
for ((i = 1; i <= RUNS; i++)); do
  d="$E2E_DIR/k$i"
  plan="$(cat "$d/plan")"
  if [ -s "$d/problem" ]; then
    echo "FAIL: run $i ($plan): $(cat "$d/problem")" >&2
    failures=$((failures + 1))
    continue
  fi
  if ! e2e_wait_file "$d/status" 10 || ! e2e_wait_file "$d/stty.after" 5; then
    echo "FAIL: run $i ($plan): the program did not exit after the signal" >&2
    e2e_tmux capture-pane -p -t "k$i" >&2 || true
    failures=$((failures + 1))
    continue
  fi
  if ! cmp -s "$d/stty.before" "$d/stty.after"; then
    echo "FAIL: run $i ($plan): terminal modes changed: $(cat "$d/stty.before") -> $(cat "$d/stty.after")" >&2
    failures=$((failures + 1))
  fi
  if grep -qE 'Sanitizer|runtime error' "$d/stderr"; then
    echo "FAIL: run $i ($plan): $(grep -m1 -E 'Sanitizer|runtime error' "$d/stderr")" >&2
    failures=$((failures + 1))
  fi
done
echo "kill: $RUNS runs ended by SIGINT, SIGTERM or SIGHUP, $failures failed"

save_failures=0
for p in "${save_pids[@]}"; do wait "$p" || true; done
for ((i = 1; i <= SAVE_RUNS; i++)); do
  [ -s "$E2E_DIR/s$i/note" ] && cat "$E2E_DIR/s$i/note"
  if [ -s "$E2E_DIR/s$i/problem" ]; then
    echo "FAIL: save run $i: $(cat "$E2E_DIR/s$i/problem")" >&2
    save_failures=$((save_failures + 1))
  fi
done
echo "kill: $SAVE_RUNS runs killed with SIGKILL while saving, $save_failures failed"

[ "$failures" = 0 ] && [ "$save_failures" = 0 ] || exit 1
echo "PASS kill_test"
