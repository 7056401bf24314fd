#!/usr/bin/env bash
# --mute: the title's run of tones reaches the sound output without it, and
# with it no sound output is even opened (the disk driver makes no file),
# the game going as it goes with sound. The output is SDL's disk driver, which writes what it plays to a file.
# Usage: mute_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 1; }

e2e_start mute

# Bytes of sound that are not silence (16-bit samples: silence is 0).
sounded() { [ -e "$1" ] && [ -n "$(tr -d '\0' <"$1" | head -c 1)" ]; }

for args in "" "--mute"; do
  rm -f "$E2E_HOME/tones.raw"
  e2e_reset
  e2e_run "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$E2E_HOME/tones.raw' SDL_DISKAUDIODELAY=5 '$BIN' $args 2> err.txt"
  # The title falls to its tones; then a game given up at once.
  e2e_into_play main || e2e_fail "no game ($args)"
  e2e_keys Escape
  e2e_wait "PLAY AGAIN (Y/N)" 30 || e2e_fail "no play-again question ($args)"
  e2e_keys n
  status="$(e2e_wait_exit 10)" || e2e_fail "the program did not end ($args)"
  [ "$status" = 0 ] && [ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "status $status ($args): $(cat "$E2E_DIR/err.txt")"
  if [ -z "$args" ]; then
    sounded "$E2E_HOME/tones.raw" || e2e_fail "without --mute the title sounded nothing"
  else
    [ ! -e "$E2E_HOME/tones.raw" ] || e2e_fail "with --mute a sound output was opened"
  fi
done
echo "PASS"
