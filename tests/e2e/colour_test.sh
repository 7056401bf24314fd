#!/usr/bin/env bash
# Colours and the cursor on the real terminal: the terminal's palette by
# default, no colour at all under NO_COLOR, the sixteen colours as exact RGB
# values where COLORTERM says the terminal takes them; the cursor shown where
# a line is typed and hidden during play, and given back visible.
# Usage: colour_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

e2e_program_and_tool "${1:-}" glyphs_tool "${GLYPHS_TOOL:-}"

ESC=$'\033'

# The colour selections in the SGR sequences of the text on stdin, one a
# line: "palette N" for 30-37, 40-47, 90-97, 100-107 and 38/48;5;N,
# "rgb 38;2;R;G;B" (or 48) for direct colour. Defaults (39, 49) and
# attributes are not colours.
colour_selections() {
  grep -o "${ESC}\[[0-9;:]*m" | tr -d "${ESC}[m" | tr ':' ';' | awk -F';' '{
    for (i = 1; i <= NF; i++) {
      p = $i + 0
      if ((p == 38 || p == 48) && $(i + 1) == "2") {
        print "rgb " p ";2;" $(i + 2) ";" $(i + 3) ";" $(i + 4); i += 4
      } else if ((p == 38 || p == 48) && $(i + 1) == "5") {
        print "palette " p ";5;" $(i + 2); i += 2
      } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
        print "palette " p
      } else if (p == 38 || p == 48) {
        print "other " p
      }
    }
  }'
}

# The SGR parameter lists (between ESC[ and m) of the text on stdin.
sgr_params() { grep -o "${ESC}\[[0-9;:]*m" | tr -d "${ESC}[m"; }

cursor() { e2e_tmux display -p -t main '#{cursor_flag} #{cursor_x} #{cursor_y}'; }

# Wait until the cursor state is WANT ("1 X Y" or "0", default 5 s).
expect_cursor() {
  local want="$1" what="$2" got i
  for ((i = 0; i < 100; i++)); do
    got="$(cursor)"
    [ "$want" = 0 ] && got="${got%% *}"
    [ "$got" = "$want" ] && return 0
    sleep 0.05
  done
  e2e_fail "$what: cursor is \"$(cursor)\", expected \"$want\""
}

# "1 X Y": the cursor visible just after TEXT on the pane (0-based column and
# line of the cell that follows it).
cursor_after() {
  local text="$1" screen line n
  screen="$(e2e_screen)"
  n="$(grep -nF -- "$text" <<<"$screen" | head -1 | cut -d: -f1)"
  [ -n "$n" ] || e2e_fail "no \"$text\" on the pane"
  line="$(sed -n "${n}p" <<<"$screen")"
  local before="${line%%"$text"*}"
  echo "1 $((${#before} + ${#text})) $((n - 1))"
}

# All that the pane shows, with its escapes, appended to $E2E_DIR/seen.
record() { e2e_screen_colors >>"$E2E_DIR/seen"; }

start_game() {
  e2e_reset
  rm -f "$E2E_DIR/seen"
  e2e_run "env -u NO_COLOR -u COLORTERM TERM=tmux-256color $* '$BIN' 2>err.txt"
}

start_tool() {
  e2e_reset
  e2e_run "env -u NO_COLOR -u COLORTERM TERM=tmux-256color $* '$TOOL' 2>err.txt"
  e2e_wait_drawn "press q to quit" || e2e_fail "the glyphs tool did not start with $*"
}

quit_tool() {
  e2e_keys q
  [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "the glyphs tool did not end on q"
}

# One game: the title and instructions recorded on the way, the cursor on
# the options screen (and where a larger terminal centres the screen), a
# piece moved and dropped, Escape, the name if asked, N; the terminal given
# back with the cursor visible.
play_game() {
  local what="$1" i at x y line
  for ((i = 0; i < 1200; i++)); do
    ((i % 20 == 0)) && record
    e2e_screen | grep -qF "Press any Key to Continue" && break
    sleep 0.05
  done
  ((i < 1200)) || e2e_fail "$what: no instructions page"
  record
  expect_cursor 0 "$what: instructions page"
  # The key that leaves the page is the first typed on the options screen:
  # rubbed out again, the cursor stands right after the question.
  sleep 0.3
  e2e_keys x
  e2e_wait "Skill level (1-7)? x" || e2e_fail "$what: no options screen"
  e2e_keys BSpace
  e2e_wait "Skill level (1-7)?  " || e2e_fail "$what: the x was not rubbed out"
  at="$(cursor_after "Skill level (1-7)? ")"
  expect_cursor "$at" "$what: options screen"
  record
  # Centred in a larger terminal, the cursor moves with the screen.
  read -r _ x y <<<"$at"
  e2e_tmux resize-window -t main -x 100 -y 31
  expect_cursor "1 $((x + 10)) $((y + 3))" "$what: options screen at 100x31"
  e2e_tmux resize-window -t main -x 80 -y 25
  expect_cursor "$at" "$what: options screen back at 80x25"
  e2e_keys 2
  expect_cursor "1 $((x + 1)) $y" "$what: after typing 2"
  e2e_keys Enter
  e2e_wait "(0-10)? " || e2e_fail "$what: no junk-rows question"
  expect_cursor "$(cursor_after "(0-10)? ")" "$what: junk-rows question"
  e2e_keys 0 Enter
  e2e_wait "(Y/N)? " || e2e_fail "$what: no erase question"
  e2e_keys n Enter
  e2e_wait "Ready or Not...Press Enter!" || e2e_fail "$what: no Ready line"
  record
  e2e_keys Enter
  e2e_wait "SCORE =  0" || e2e_fail "$what: the game did not start"
  expect_cursor 0 "$what: during play"
  e2e_keys Left Up
  sleep 0.3
  record
  e2e_keys Space
  for ((i = 0; i < 200; i++)); do
    grep -qE "SCORE = +[1-9]" <<<"$(e2e_screen)" && break
    sleep 0.05
  done
  ((i < 200)) || e2e_fail "$what: the dropped piece did not score"
  expect_cursor 0 "$what: after the drop"
  record
  e2e_keys Escape
  for ((i = 0; i < 300; i++)); do
    e2e_screen | grep -qF "ENTER NAME" && break
    e2e_screen | grep -qF "PLAY AGAIN (Y/N)" && break
    sleep 0.05
  done
  ((i < 300)) || e2e_fail "$what: neither the name entry nor PLAY AGAIN after Escape"
  if e2e_screen | grep -qF "ENTER NAME"; then
    for ((i = 0; i < 100; i++)); do
      line="$(e2e_screen | grep -n '^? ' | head -1 | cut -d: -f1)"
      [ -n "$line" ] && break
      sleep 0.05
    done
    [ -n "$line" ] || e2e_fail "$what: no name prompt"
    expect_cursor "1 2 $((line - 1))" "$what: name entry"
    e2e_keys E 2 E Enter
  fi
  e2e_wait "PLAY AGAIN (Y/N)" 10 || e2e_fail "$what: no PLAY AGAIN question"
  record
  e2e_keys N
  [ "$(e2e_wait_exit 10)" = 0 ] || e2e_fail "$what: the game did not end with status 0"
  [ "$(cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$what: the cursor was not given back visible"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || e2e_fail "$what: terminal modes differ"
  [ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "$what: stderr: $(cat "$E2E_DIR/err.txt")"
}

e2e_start colour 80 25

# --- the terminal's palette by default ---------------------------------------
start_game ""
play_game "default"
kinds="$(colour_selections <"$E2E_DIR/seen" | cut -d' ' -f1 | sort -u | tr '\n' ' ')"
[ "$kinds" = "palette " ] || e2e_fail "default: colour kinds \"$kinds\", expected the palette only"
# Red text on the blue instructions page.
colours="$(colour_selections <"$E2E_DIR/seen")"
grep -qx "palette 31" <<<"$colours" || e2e_fail "default: no red"
grep -qx "palette 44" <<<"$colours" || e2e_fail "default: no blue background"

# --- NO_COLOR: no colour at all, bright is bold, a background reverse -----
start_game "NO_COLOR=1"
play_game "NO_COLOR=1"
colours="$(colour_selections <"$E2E_DIR/seen")"
[ -z "$colours" ] || e2e_fail "NO_COLOR=1: colours sent: $(sort -u <<<"$colours" | tr '\n' ' ')"
params="$(sgr_params <"$E2E_DIR/seen" | tr ';' '\n' | sort -u | tr '\n' ' ')"
grep -qw 1 <<<"$params" || e2e_fail "NO_COLOR=1: bright text is not bold (SGR: $params)"
grep -qw 7 <<<"$params" || e2e_fail "NO_COLOR=1: the blue page is not reverse video (SGR: $params)"

for env in "NO_COLOR=1" "NO_COLOR=yes COLORTERM=truecolor"; do
  start_tool "$env"
  colours="$(e2e_screen_colors)"
  [ -z "$(colour_selections <<<"$colours")" ] || e2e_fail "$env: the glyphs tool sent colours"
  grep -qF "${ESC}[7mF4" <<<"$(sed -n 8p <<<"$colours")" || e2e_fail "$env: red on blue is not reverse: $(sed -n 8p <<<"$colours")"
  grep -qF "${ESC}[1mFC" <<<"$(sed -n 7p <<<"$colours")" || e2e_fail "$env: light red is not bold: $(sed -n 7p <<<"$colours")"
  quit_tool
done

# An empty NO_COLOR means nothing.
start_tool "NO_COLOR="
grep -qF "${ESC}[31mF4" <<<"$(e2e_screen_colors | sed -n 7p)" || e2e_fail "NO_COLOR= (empty): no palette red"
quit_tool

# --- direct colour: the text-mode colours exactly -----------------------------
RGB=("0;0;0" "0;0;170" "0;170;0" "0;170;170" "170;0;0" "170;0;170" "170;85;0" "170;170;170"
  "85;85;85" "85;85;255" "85;255;85" "85;255;255" "255;85;85" "255;85;255" "255;255;85" "255;255;255")
HEX=0123456789ABCDEF
for env in "COLORTERM=truecolor" "COLORTERM=24bit"; do
  start_tool "$env"
  colours="$(e2e_screen_colors)"
  row7="$(sed -n 7p <<<"$colours")"
  row8="$(sed -n 8p <<<"$colours")"
  row9="$(sed -n 9p <<<"$colours")"
  for n in 1 2 3 4 5 6 8 9 10 11 12 13 14 15; do
    label="${HEX:n:1}"
    grep -qF "${ESC}[38;2;${RGB[n]}mF${label}" <<<"$row7" || e2e_fail "$env: fg $label is not ${RGB[n]}: $row7"
    # Blue on blue shows as blank.
    ((n == 1)) || grep -qF "${ESC}[38;2;${RGB[n]}m${ESC}[48;2;0;0;170mF${label}" <<<"$row8" ||
      e2e_fail "$env: fg $label on blue: $row8"
    grep -qF "${ESC}[5m${ESC}[38;2;${RGB[n]}mB${label}" <<<"$row9" || e2e_fail "$env: blinking fg $label: $row9"
  done
  grep -qF "${ESC}[38;2;0;0;0m${ESC}[48;2;0;0;170mF0" <<<"$row8" || e2e_fail "$env: black on blue: $row8"
  kinds="$(colour_selections <<<"$colours" | cut -d' ' -f1 | sort -u | tr '\n' ' ')"
  [ "$kinds" = "rgb " ] || e2e_fail "$env: colour kinds \"$kinds\", expected RGB only"
  quit_tool
done

start_game "COLORTERM=truecolor"
play_game "COLORTERM=truecolor"
kinds="$(colour_selections <"$E2E_DIR/seen" | cut -d' ' -f1 | sort -u | tr '\n' ' ')"
[ "$kinds" = "rgb " ] || e2e_fail "COLORTERM=truecolor: colour kinds \"$kinds\", expected RGB only"
colours="$(colour_selections <"$E2E_DIR/seen")"
grep -qx "rgb 38;2;170;0;0" <<<"$colours" || e2e_fail "truecolor: no red text"
grep -qx "rgb 48;2;0;0;170" <<<"$colours" || e2e_fail "truecolor: no blue background"

echo "colour: all checks passed"
