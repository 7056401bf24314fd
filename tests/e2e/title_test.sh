#!/usr/bin/env bash
# The opening of the real program in an 80x25 tmux pane: the title's letters
# and cross, the credit, the instructions page, and the Enter that leaves the
# page answering the skill level on the options screen.
# Usage: title_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }

# The finished letters on rows 10..14 ('#' a block), the cross left out.
LETTERS=(
  ".....##......##.######.######..............######.##......##.######.##.........."
  ".....##......##...####.##..##..............##..##.######..##.####...##.........."
  ".....####..####...####.####................######.####..####.######.##.........."
  ".......######.....####.######..............##..##.##..######.##.....##.........."
  ".........##.....######.##..##..............##..##.##......##.######.########...."
)
CROSS=(
  "##......##"
  "..##..##.."
  "....##...."
  "..##..##.."
  "##......##"
)

# Row N of the pane with blocks as '#' and everything else as '.'.
pane_row() {
  local line
  line="$(e2e_screen | sed -n "${1}p" | sed 's/▒/#/g; s/[^#]/./g')"
  line="$line$(printf '%80s' '' | tr ' ' '.')"
  echo "${line:0:80}"
}
letters_of() { local row="$1"; local line; line="$(pane_row "$row")"; echo "${line:0:31}..........${line:41}"; }
cross_of() { local line; line="$(pane_row "$1")"; echo "${line:31:10}"; }

e2e_start title 80 25
e2e_run "'$BIN'"

# The pieces have fallen into place once the credit shows.
e2e_wait "Adapted by" 30 || e2e_fail "no credit line"
for i in 0 1 2 3 4; do
  want="${LETTERS[$i]}"
  got="$(letters_of $((10 + i)))"
  [ "$got" = "$want" ] || e2e_fail "letters row $((10 + i)):
 got  $got
 want $want"
done

# The cross follows a second later and stays for three seconds.
cross_done() {
  local i
  for i in 0 1 2 3 4; do [ "$(cross_of $((10 + i)))" = "${CROSS[$i]}" ] || return 1; done
}
for ((n = 0; n < 60; n++)); do cross_done && break; sleep 0.05; done
cross_done || e2e_fail "the cross is not drawn"

# The instructions page, then Enter answers the skill level with an empty
# line: level 1.
e2e_wait "Press any Key to Continue" 15 || e2e_fail "no instructions page"
e2e_screen | grep -qF "Controls" || e2e_fail "the page shows no controls legend"
e2e_keys Enter
e2e_wait "Skill level (1-7)? 1" 5 || e2e_fail "Enter did not answer the skill level with 1"
e2e_screen | grep -qF "Number of initial junk rows (0-10)?" || e2e_fail "the junk rows question is not asked"
echo "PASS"
