#!/usr/bin/env bash
# --export end to end: the recorded games of tests/replays made into an
# animated GIF and a PNG by the real program, read back by ImageMagick: the
# sizes at scale 1 and 2, the sixteen colours, the delays adding up to the
# recording's length, and the last frame and the PNG pixel for pixel the
# renderer's picture of the screen the replay ends on (render_screen_tool,
# from the in-memory console). Then what must fail fails on one line with
# exit status 1 and leaves no file behind: damaged, foreign and oversized
# recordings, a picture over the high-score file, into a folder, a missing
# folder; and an old picture is replaced only by a whole
# new one.
# Usage: export_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

e2e_program_and_tool "$1" render_screen_tool
REPLAYS="$(cd "$(dirname "$0")/../replays" && pwd)"
command -v convert >/dev/null || { echo "FAIL: ImageMagick is missing" >&2; exit 1; }
e2e_start export
cd "$E2E_DIR"

# Runs the program with no terminal; sets OUT (standard error and output) and RC.
run() {
  set +e
  OUT="$(timeout 60 "$BIN" "$@" </dev/null 2>&1)"
  RC=$?
  set -e
}
# The hundredths a recording lasts: to its last key, rounded.
length_cs() { awk '$1 == "key" { t = $4 } END { printf "%d\n", int((t + 5000000) / 10000000) }' "$1"; }
# The files of the folder, hidden ones too, but the inputs of this script.
left() { ls -A | grep -vxE 'HIGHSCOR|HIGHSCOR.before|.*\.vxr|ref_.*|adir.gif' | sort | tr '\n' ' '; }

PALETTE=0000000000aa00aa0000aaaaaa0000aa00aaaa5500aaaaaa5555555555ff55ff5555ffffff5555ff55ffffff55ffffff
printf '0,"_______"\r\n%.0s' 1 2 3 4 5 6 7 8 9 10 > HIGHSCOR
cp HIGHSCOR HIGHSCOR.before

for game in level_advance junk_rows; do
  rec="$REPLAYS/$game.vxr"
  "$TOOL" replay "$rec" "ref_$game.ppm" "ref_$game.txt"
  run --replay "$rec" --export "$game.gif"
  [ "$RC" = 0 ] && [ -z "$OUT" ] || e2e_fail "$game: --export gave status $RC: $OUT"
  [ "$(identify -format '%W %H\n' "$game.gif" | head -1)" = "720 400" ] || e2e_fail "$game: not 720x400"
  frames="$(identify "$game.gif" | wc -l)"
  [ "$frames" -gt 20 ] || e2e_fail "$game: only $frames frames"
  total="$(identify -format '%T\n' "$game.gif" | awk '{ s += $1 } END { print s }')"
  [ "$total" = "$(length_cs "$rec")" ] || e2e_fail "$game: the frames last $total hundredths, the recording $(length_cs "$rec")"
  # One global palette of the sixteen colours, in the text mode's order.
  [ "$(od -An -tx1 -j10 -N1 "$game.gif" | tr -d ' ')" = f3 ] || e2e_fail "$game: not a global palette of 16"
  [ "$(od -An -tx1 -j13 -N48 "$game.gif" | tr -d ' \n')" = "$PALETTE" ] || e2e_fail "$game: another palette"
  convert "$game.gif" -coalesce -delete 0--2 "ref_last_$game.png"
  diff="$(compare -metric AE "ref_last_$game.png" "ref_$game.ppm" null: 2>&1 || true)"
  [ "$diff" = 0 ] || e2e_fail "$game: the last frame differs from the renderer's last screen in $diff pixels"

  run --replay "$rec" --export "$game.png"
  [ "$RC" = 0 ] && [ -z "$OUT" ] || e2e_fail "$game: --export PNG gave status $RC: $OUT"
  diff="$(compare -metric AE "$game.png" "ref_$game.ppm" null: 2>&1 || true)"
  [ "$diff" = 0 ] || e2e_fail "$game: the PNG differs from the renderer's last screen in $diff pixels"
done

# Twice the size: the same frames for as long, each rectangle twice as
# large; a PNG three times as large is the renderer's picture, each pixel
# a square of nine.
rec="$REPLAYS/junk_rows.vxr"
run --replay "$rec" --export large.gif --scale 2
[ "$RC" = 0 ] || e2e_fail "--scale 2 gave status $RC: $OUT"
[ "$(identify -format '%W %H\n' large.gif | head -1)" = "1440 800" ] || e2e_fail "--scale 2 is not 1440x800"
doubled="$(identify -format '%w %h %X %Y %T\n' junk_rows.gif | awk '{ printf "%d %d +%d +%d %d\n", 2 * $1, 2 * $2, 2 * $3, 2 * $4, $5 }')"
[ "$(identify -format '%w %h %X %Y %T\n' large.gif)" = "$doubled" ] || e2e_fail "--scale 2 has other frames"
run --replay "$rec" --export large.png --scale 3
[ "$RC" = 0 ] || e2e_fail "--scale 3 gave status $RC: $OUT"
convert ref_junk_rows.ppm -sample 300% ref_large.png
diff="$(compare -metric AE large.png ref_large.png null: 2>&1 || true)"
[ "$diff" = 0 ] || e2e_fail "--scale 3: the PNG differs from the renderer's picture in $diff pixels"
cmp -s HIGHSCOR HIGHSCOR.before || e2e_fail "an export wrote HIGHSCOR"

# --- what must fail leaves nothing behind ---
good="$REPLAYS/high_score_name.vxr"
head -c 12 "$good" > cut.vxr
sed 's/^key \([0-9]*\) /key x /' "$good" > bad.vxr
printf 'hello\n' > foreign.vxr
truncate -s 5M huge.vxr
mkdir -p adir.gif
ln -sf HIGHSCOR scores.gif
printf 'old' > old.gif
before="$(left)"
# expect_refused WHAT TEXT ARGS...: status 1, one line holding TEXT.
expect_refused() {
  local what="$1" text="$2"
  shift 2
  run "$@"
  e2e_refused_with "$what" "$text"
  [ "$(left)" = "$before" ] || e2e_fail "$what: left files: $(left), not $before"
}
for damaged in cut bad foreign; do
  expect_refused "a $damaged recording" "virxanel: $damaged.vxr: " --replay $damaged.vxr --export out.gif
  expect_refused "a $damaged recording to a PNG" "virxanel: $damaged.vxr: " --replay $damaged.vxr --export out.png
done
expect_refused "a recording too large" "larger than 4 MiB" --replay huge.vxr --export out.gif
expect_refused "a missing recording" "No such file or directory" --replay gone.vxr --export out.gif
expect_refused "over the high-score file" "cannot write scores.gif: it is the high-score file" \
  --replay "$good" --export scores.gif
expect_refused "into a folder" "Is a directory" --replay "$good" --export adir.gif
expect_refused "into a missing folder" "No such file or directory" --replay "$good" --export gone/out.gif
# A session killed half-way exports up to where it stopped.
head -c 1500 "$REPLAYS/level_advance.vxr" > killed.vxr
run --replay killed.vxr --export killed.gif
[ "$RC" = 0 ] && [ "$(identify killed.gif | wc -l)" -gt 10 ] || e2e_fail "a killed session did not export ($OUT)"
rm killed.gif
# A damaged recording leaves the old picture as it was.
expect_refused "a damaged recording over an old picture" "virxanel: bad.vxr: " --replay bad.vxr --export old.gif
[ "$(cat old.gif)" = old ] || e2e_fail "a failed export changed the old picture"
cmp -s HIGHSCOR HIGHSCOR.before || e2e_fail "an export wrote HIGHSCOR"
# A whole new picture takes the old one's place.
run --replay "$good" --export old.gif
[ "$RC" = 0 ] && identify old.gif >/dev/null 2>&1 || e2e_fail "the new picture did not replace the old one ($OUT)"

# --- the command line ---
for args in "--export out.gif" "--replay $good --export out.bmp" "--replay $good --export out.gif --scale 5" \
  "--replay $good --scale 2" "--replay $good --export out.gif --window" "--replay $good --speed 3" \
  "--speed 2" "--replay $good --export out.gif --speed 2"; do
  run $args
  [ "$RC" = 2 ] || e2e_fail "$args: exit status $RC ($OUT)"
  [ "$(printf '%s\n' "$OUT" | wc -l)" = 1 ] || e2e_fail "$args: more than one line: $OUT"
  [ ! -e out.gif ] && [ ! -e out.bmp ] || e2e_fail "$args: made a file"
done
echo PASS
