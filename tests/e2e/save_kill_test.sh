#!/usr/bin/env bash
# The high-score file under SIGKILL, on both ways a save goes: the atomic
# rename (a folder the player may write) and the rewrite in place (a
# read-only folder, the file writable). A saver that saves table after table
# through the game's own file code (save_kill_tool) is killed at a random
# instant, KILLS times on each path; after each kill the file is read as the
# next start-up reads it, which finishes or undoes a save in place that was
# cut short, and it must then hold exactly the table from before the
# interrupted save or exactly the one being saved, byte for byte. Once the
# kills are over, one more save must leave nothing but HIGHSCOR in the folder.
#
# Runs as an ordinary player: under root, as nobody, since permissions do not
# bind root and the rewrite in place is only reached by a real player.
# Usage: save_kill_test.sh BUILD_DIR [KILLS]   (KILLS per path, default 20)
set -euo pipefail

BUILD="$(cd "$1" && pwd)"
KILLS="${2:-20}"
TOOL="$BUILD/tests/save_kill_tool"
[ -x "$TOOL" ] || { echo "FAIL: no saver at $TOOL" >&2; exit 1; }

player=()
if [ "$(id -u)" = 0 ]; then
  player=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
WORK="$(mktemp -d)"
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
[ ${#player[@]} = 0 ] || chown 65534:65534 "$WORK"
if ! "${player[@]}" test -w "$WORK"; then
  echo "SKIP: the temporary folder $WORK is out of an ordinary player's reach" >&2
  exit 0
fi
as_player() { "${player[@]}" "$@"; }

RANDOM=$$
# A random delay in seconds, from 0 to $1 milliseconds.
random_delay() { awk -v b="$1" -v r="$RANDOM" 'BEGIN { printf "%.4f", b * r / 32767 / 1000 }'; }

# How long one save takes on this path, in milliseconds: the saver runs for
# half a second and its saves are counted. Each kill falls at a random
# instant within the first three saves after the saver has started.
save_time() {  # FOLDER
  "${player[@]}" "$TOOL" save "$1/HIGHSCOR" 1 > "$WORK/timing" 2>&1 &
  local pid=$! saves
  sleep 0.5
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  saves="$(grep -c '^end ' "$WORK/timing" || true)"
  [ "$saves" -gt 0 ] || { echo "FAIL: the saver made no save: $(cat "$WORK/timing")" >&2; exit 1; }
  echo $((500 / saves + 1))
}

failures=0
run_path() {  # NAME READ_ONLY_FOLDER
  local name="$1" read_only="$2" dir="$WORK/$1" progress="$WORK/$1.progress"
  as_player mkdir "$dir"
  as_player "$TOOL" init "$dir/HIGHSCOR" 0
  [ "$read_only" = 0 ] || as_player chmod 555 "$dir"
  local spread
  spread=$(($(save_time "$dir") * 3))
  as_player "$TOOL" init "$dir/HIGHSCOR" 0
  local next=1 i pid result kept_old=0 took_new=0 between=0 neither=0
  for ((i = 1; i <= KILLS; i++)); do
    # Emptied here, not by the saver's redirection, which may come after the
    # wait below has looked. Started as a command of its own, so that $! is
    # the saver itself.
    : > "$progress"
    "${player[@]}" "$TOOL" save "$dir/HIGHSCOR" "$next" >> "$progress" 2> "$WORK/$name.err" &
    pid=$!
    # From its first line on it is saving.
    while [ ! -s "$progress" ] && kill -0 "$pid" 2>/dev/null; do :; done
    sleep "$(random_delay "$spread")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -s "$WORK/$name.err" ]; then
      echo "FAIL: $name path, kill $i: the saver failed: $(cat "$WORK/$name.err")" >&2
      neither=$((neither + 1))
      break
    fi
    if ! result="$(as_player "$TOOL" check "$dir/HIGHSCOR" "$next" < "$progress")"; then
      echo "FAIL: $name path, kill $i: HIGHSCOR is $result" >&2
      neither=$((neither + 1))
      continue
    fi
    case "$result" in
      old\ *) kept_old=$((kept_old + 1)) ;;
      new\ *) took_new=$((took_new + 1)) ;;
      done\ *) between=$((between + 1)) ;;
    esac
    next=$((${result#* } + 1))
  done
  [ "$read_only" = 0 ] || as_player chmod 755 "$dir"
  # One more save, uninterrupted, takes away what the killed ones left.
  as_player "$TOOL" init "$dir/HIGHSCOR" "$next"
  local left
  left="$(ls -A "$dir" | { grep -vx HIGHSCOR || true; } | wc -l)"
  echo "save kill loop, $name path: $KILLS kills, $((kept_old + took_new)) inside a save" \
    "($kept_old kept the old table, $took_new the new), $neither neither old nor new;" \
    "$left files left beside HIGHSCOR after the next save"
  [ "$neither" = 0 ] && [ "$left" = 0 ] || failures=$((failures + 1))
}

run_path rename 0
run_path in-place 1

[ "$failures" = 0 ] || exit 1
echo "PASS save kill loop"
