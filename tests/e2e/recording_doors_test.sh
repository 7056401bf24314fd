#!/usr/bin/env bash
# The files of --record and --replay, as a careless user or an attacker
# gives them: what no recording is (endless devices, huge files, folders,
# damage) is refused within a second on one line that names the file, and
# recording touches nothing at its path before the game has started; a
# recording that cannot be written is told, not lost in silence.
# Usage: recording_doors_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }
e2e_start doors

cd "$E2E_DIR"
printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9 10 > HIGHSCOR
cp HIGHSCOR HIGHSCOR.before
mkdir adir
truncate -s 200M huge.vxr
printf 'VIRXANEL recording 1\nseed 5\nkey 9 0 zz 0d\n' > damaged.vxr
printf 'VIRXANEL recording 1\nseed 7\nend\n' > old.vxr
cp old.vxr old.before

# Runs the program with no terminal; sets OUT (its standard error), RC and MS.
run() {
  local start end
  start=$(date +%s%N)
  set +e
  OUT="$(timeout 10 "$BIN" "$@" </dev/null 2>&1 >/dev/null)"
  RC=$?
  set -e
  end=$(date +%s%N)
  MS=$(((end - start) / 1000000))
}
# expect_refused WHAT TEXT ARGS...: exit status 1 within a second, one line
# holding TEXT.
expect_refused() {
  local what="$1" text="$2"
  shift 2
  run "$@"
  e2e_refused_with "$what" "$text"
  [ "$MS" -lt 1000 ] || e2e_fail "$what: took $MS ms"
}

# --- replays of what no recording is ---
expect_refused "an endless device" "virxanel: cannot read /dev/zero: larger than 4 MiB" --replay /dev/zero
expect_refused "a 200 MB file" "virxanel: cannot read huge.vxr: larger than 4 MiB" --replay huge.vxr
expect_refused "a folder" "virxanel: cannot read adir: Is a directory" --replay adir
expect_refused "a missing file" "virxanel: cannot read gone.vxr: No such file or directory" --replay gone.vxr
expect_refused "a damaged file" "virxanel: damaged.vxr: damaged recording at line 3: a bad key record" --replay damaged.vxr

# --- recordings that must not be made, or not yet ---
expect_refused "recording over the high scores" "virxanel: cannot write HIGHSCOR: it is the high-score file" \
  --record HIGHSCOR
expect_refused "recording into a folder" "virxanel: cannot write adir: Is a directory" --record adir
expect_refused "recording into a full device" "virxanel: cannot write /dev/full: No space left on device" \
  --record /dev/full
# The game cannot start (no terminal): the old recording stays as it was.
run --record old.vxr
[ "$RC" = 1 ] || e2e_fail "no terminal: exit status $RC ($OUT)"
grep -qi "terminal" <<<"$OUT" || e2e_fail "no terminal: the message is '$OUT'"
cmp -s old.vxr old.before || e2e_fail "an old recording was touched before the game started"
cmp -s HIGHSCOR HIGHSCOR.before || e2e_fail "HIGHSCOR was touched"
leftovers="$(ls -A | grep -vxE 'HIGHSCOR|HIGHSCOR.before|adir|huge.vxr|damaged.vxr|old.vxr|old.before' || true)"
[ -z "$leftovers" ] || e2e_fail "files left behind: $leftovers"

# --- a disk that fills during the game: the game goes on, the player is told ---
# A file size limit of 2 KiB stands in for the full disk; the keys of the
# game soon pass it.
e2e_run "ulimit -f 2; '$BIN' --record full.vxr 2> err.txt"
e2e_wait "Press any Key to Continue" 60 || e2e_fail "no instructions screen"
e2e_keys x
e2e_wait "Skill level (1-7)" || e2e_fail "no options screen"
e2e_keys 1 Enter 0 Enter y Enter
e2e_wait "Press Enter!" || e2e_fail "no ready line"
e2e_keys Enter
e2e_wait "HIGH SCORES" || e2e_fail "no game screen"
for ((i = 0; i < 60; i++)); do e2e_keys Up; sleep 0.02; done
e2e_keys Escape
for ((i = 0; i < 200; i++)); do
  e2e_screen | grep -qF "PLAY AGAIN" && break
  if e2e_screen | grep -qF "ENTER NAME"; then e2e_keys F U L L Enter; fi
  sleep 0.05
done
e2e_wait "PLAY AGAIN (Y/N)" 20 || e2e_fail "the game did not reach its end"
e2e_no_ends_with 1
grep -qF "virxanel: the recording stopped short: cannot write full.vxr: File too large" err.txt ||
  e2e_fail "the player was not told: $(cat err.txt)"
[ "$(wc -l < err.txt)" = 1 ] || e2e_fail "more than one line: $(cat err.txt)"
[ "$(stat -c %s full.vxr)" -le 2048 ] || e2e_fail "the recording went past the limit"
head -1 full.vxr | grep -qx "VIRXANEL recording 1" || e2e_fail "the recording lost its start"
echo "PASS recording_doors_test"
