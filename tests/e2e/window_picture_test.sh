#!/usr/bin/env bash
# F12 in the window saves the screen on view as virxanel-NNNN.png in the
# current folder, at the first free number, without a word and without
# giving the game a key: the picture is the window's own, pixel for pixel
# (a screenshot of the window at scale 2, halved), a file already there is
# never replaced, and nothing else is left in the folder.
# Usage: window_picture_test.sh BUILD_DIR
source "$(dirname "$0")/window_lib.sh"

e2e_program_and_tool "$1" render_screen_tool
WIN_KEEP="$BUILD"

win_start_display 1600 1000
WIN_SCALE=2
P="$WIN_DIR"
"$TOOL" instructions "$P/instructions.ppm"
win_expect instructions "$P/instructions.ppm" 1 10 22 62 3 32 17

RUN="$WIN_DIR/run"
mkdir -p "$RUN"
printf 'keep' >"$RUN/virxanel-0001.png"
win_run "$BIN" --window
win_wait instructions 30 || win_fail "no instructions page"
xdotool windowfocus --sync "$WIN_ID"
sleep 0.3
win_keys F12
win_keys F12
for ((i = 0; i < 100; i++)); do
  [ -s "$RUN/virxanel-0003.png" ] && break
  sleep 0.05
done
[ -s "$RUN/virxanel-0003.png" ] || win_fail "F12 twice saved no virxanel-0003.png: $(ls -A "$RUN")"
[ "$(cat "$RUN/virxanel-0001.png")" = keep ] || win_fail "F12 replaced virxanel-0001.png"

# The window still shows the instructions page: F12 gave the game no key.
win_wait instructions 5 || win_fail "F12 changed the screen"
win_shot "$P/shot.png"
convert "$P/shot.png" -crop 1440x800+0+0 +repage -sample 50% "$P/shot_half.png"
for n in 0002 0003; do
  [ "$(identify -format '%w %h' "$RUN/virxanel-$n.png")" = "720 400" ] || win_fail "virxanel-$n.png is not 720x400"
  diff="$(compare -metric AE "$RUN/virxanel-$n.png" "$P/shot_half.png" null: 2>&1 || true)"
  [ "$diff" = 0 ] || win_fail "virxanel-$n.png differs from the window in $diff pixels"
done
left="$(ls -A "$RUN" | grep -vxE 'virxanel-000[123]\.png|HIGHSCOR' || true)"
[ -z "$left" ] || win_fail "F12 left files behind: $left"
[ ! -s "$WIN_DIR/out.log" ] || win_fail "F12 said something: $(cat "$WIN_DIR/out.log")"
win_close
status="$(win_wait_exit 5)" || win_fail "closing the window did not end the program"
[ "$status" = 129 ] || win_fail "exit status $status"
echo PASS
