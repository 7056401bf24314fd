#!/usr/bin/env bash
# The real terminal: glyphs, colours, keys, the size check and resizing,
# and the terminal given back as it was after q, SIGTERM, Ctrl-C, Ctrl-Z and
# a crash. Usage: terminal_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

BUILD="$(cd "${1:?usage: terminal_test.sh BUILD_DIR}" && pwd)"
TOOL="${GLYPHS_TOOL:-$BUILD/tests/glyphs_tool}"
[ -x "$TOOL" ] || { echo "FAIL: no $TOOL" >&2; exit 1; }

ESC=$'\033'

# The modes are those from before, and the game's screen is gone (the
# terminal left the alternate screen). After the pane was resized tmux copies
# some lines of the resized alternate screen back into the normal one: then
# only the modes are compared.
expect_modes_restored() {
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "$1: terminal modes differ: $(cat "$E2E_DIR/stty.before") / $(cat "$E2E_DIR/stty.after")"
  [ "${2:-}" = resized ] || ! e2e_screen | grep -qF "press q to quit" ||
    e2e_fail "$1: the game's screen is still shown"
}

expect_status() {
  local want="$1" what="$2" got
  got="$(e2e_wait_exit)" || e2e_fail "$what: the program did not end"
  [ "$got" = "$want" ] || e2e_fail "$what: exit status $got, expected $want"
}

start_tool() {
  e2e_reset
  rm -f "$E2E_DIR/tool.pid"
  e2e_run "$* 2>err.txt"
}

key_shows() {
  local key="$1" want="$2"
  e2e_keys "$key"
  e2e_wait "$want" 5 || e2e_fail "key $key: expected $want"
}

e2e_start terminal 80 25

# --- no terminal at all: a one-line reason and status 1 -------------------
set +e
"$TOOL" </dev/null >/dev/null 2>"$E2E_DIR/notty.txt"
rc=$?
set -e
[ "$rc" = 1 ] || e2e_fail "without a terminal: status $rc, expected 1"
grep -q "needs a terminal" "$E2E_DIR/notty.txt" || e2e_fail "without a terminal: $(cat "$E2E_DIR/notty.txt")"
[ "$(wc -l <"$E2E_DIR/notty.txt")" = 1 ] || e2e_fail "the reason is not one line"

# --- glyphs, colours, keys, q ----------------------------------------------
start_tool "'$TOOL' --pid tool.pid"
e2e_wait_drawn "press q to quit" || e2e_fail "the tool did not start"
screen="$(e2e_screen)"
grep -qF "GLYPHS ▒║╗╝╚╔═↑↓→←" <<<"$screen" || e2e_fail "glyphs"
grep -qF "ACCENTS éÄÖÜñßçåÉ" <<<"$screen" || e2e_fail "accented letters"
grep -qF "╔══╗" <<<"$screen" || e2e_fail "frame"
# The bottom row is drawn, the bottom-right cell included, without scrolling.
[ "$(sed -n 25p <<<"$screen")" = "BOTTOM$(printf '%73s' '')#" ] || e2e_fail "bottom row"
[ "$(sed -n 1p <<<"$screen" | cut -c1-6)" = "GLYPHS" ] || e2e_fail "the screen scrolled"
# A glyph in its own background shows as a space.
sed -n 10p <<<"$screen" | grep -qx "    <EMPTY" || e2e_fail "black on black is not blank"

colors="$(e2e_screen_colors)"
row7="$(sed -n 7p <<<"$colors")"
row8="$(sed -n 8p <<<"$colors")"
row9="$(sed -n 9p <<<"$colors")"
# Text-mode order: 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown
# (yellow), 8..15 bright.
for pair in "1:34" "2:32" "3:36" "4:31" "5:35" "6:33" "8:90" "9:94" "A:92" "B:96" "C:91" "D:95" "E:93" "F:97"; do
  label="${pair%%:*}" sgr="${pair##*:}"
  grep -qF "${ESC}[${sgr}mF${label}" <<<"$row7" || e2e_fail "fg $label on black is not SGR $sgr: $row7"
  [ "$label" = 1 ] || grep -qF "${ESC}[${sgr}m${ESC}[44mF${label}" <<<"$row8" || e2e_fail "fg $label on blue: $row8"
  grep -qF "${ESC}[5m${ESC}[${sgr}mB${label}" <<<"$row9" || e2e_fail "blinking fg $label: $row9"
done
grep -qF "${ESC}[30m${ESC}[44mF0" <<<"$row8" || e2e_fail "black on blue: $row8"
grep -qF "${ESC}[44m  " <<<"$row8" || e2e_fail "blue on blue is not blank: $row8"

key_shows Left "KEY 0,75 (2 bytes)"
key_shows Right "KEY 0,77 (2 bytes)"
key_shows Up "KEY 0,72 (2 bytes)"
key_shows Down "KEY 0,80 (2 bytes)"
key_shows Escape "KEY 27 (1 byte)"
key_shows a "KEY 97 (1 byte)"
key_shows é "KEY 130 (1 byte)"
key_shows Enter "KEY 13 (1 byte)"
key_shows BSpace "KEY 8 (1 byte)"
# A character that CP437 lacks is ignored: the next key is counted next.
count="$(e2e_screen | sed -n 's/^KEY 8 (1 byte) #\([0-9]*\).*/\1/p')"
e2e_keys €
key_shows Home "KEY 0,71 (2 bytes) #$((count + 1))"
e2e_keys q
expect_status 0 "q"
expect_modes_restored "q"
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "the tool wrote to stderr: $(cat "$E2E_DIR/err.txt")"

# --- signals give the terminal back ----------------------------------------
start_tool "'$TOOL' --pid tool.pid"
e2e_wait_drawn "press q to quit" || e2e_fail "start for SIGTERM"
e2e_wait_file "$E2E_DIR/tool.pid"
kill -TERM "$(cat "$E2E_DIR/tool.pid")"
expect_status 143 "SIGTERM"
expect_modes_restored "SIGTERM"

start_tool "'$TOOL'"
e2e_wait_drawn "press q to quit" || e2e_fail "start for Ctrl-C"
e2e_keys C-c
expect_status 130 "Ctrl-C"
expect_modes_restored "Ctrl-C"

start_tool "'$TOOL' --pid tool.pid"
e2e_wait_drawn "press q to quit" || e2e_fail "start for SIGHUP"
e2e_wait_file "$E2E_DIR/tool.pid"
kill -HUP "$(cat "$E2E_DIR/tool.pid")"
expect_status 129 "SIGHUP"
expect_modes_restored "SIGHUP"

start_tool "'$TOOL' --crash"
e2e_wait_drawn "press q to quit" || e2e_fail "start for the crash"
e2e_keys x
expect_status 139 "crash (SIGSEGV)"
expect_modes_restored "crash"

# --- Ctrl-Z: stopped with the terminal given back, redrawn on resume -------
# Under a shell with job control, as a player runs it (in the pane's own
# orphaned process group a stop would be discarded).
e2e_reset
rm -f "$E2E_DIR/tool.pid"
e2e_run "PS1='sh> ' bash --norc --noprofile -i"
e2e_wait "sh>" || e2e_fail "no interactive shell"
e2e_keys "stty -g > job.before" Enter
e2e_keys "'$TOOL' --pid tool.pid 2>err.txt" Enter
e2e_wait_drawn "press q to quit" || e2e_fail "start for Ctrl-Z"
e2e_wait_file "$E2E_DIR/tool.pid"
e2e_keys C-z
e2e_wait "Stopped" 5 || e2e_fail "Ctrl-Z did not stop the program"
[ "$(ps -o stat= -p "$(cat "$E2E_DIR/tool.pid")" | cut -c1)" = T ] || e2e_fail "Ctrl-Z: not stopped"
! e2e_screen | grep -qF "press q to quit" || e2e_fail "Ctrl-Z: the game screen is still shown"
e2e_keys "fg" Enter
e2e_wait_drawn "press q to quit" 5 || e2e_fail "not redrawn after fg"
e2e_screen | grep -qF "GLYPHS ▒║╗╝╚╔═↑↓→←" || e2e_fail "resume did not redraw the whole screen"
key_shows Left "KEY 0,75 (2 bytes)"
e2e_keys q
e2e_wait "sh>" || e2e_fail "q after fg"
e2e_keys "echo \$? > job.status; stty -g > job.after" Enter
e2e_wait_file "$E2E_DIR/job.after" || e2e_fail "q after fg"
[ "$(cat "$E2E_DIR/job.status")" = 0 ] || e2e_fail "q after fg: status $(cat "$E2E_DIR/job.status")"
cmp -s "$E2E_DIR/job.before" "$E2E_DIR/job.after" || e2e_fail "Ctrl-Z and fg: terminal modes differ"

# --- eight colours: bright is bold; no UTF-8: line drawing -----------------
start_tool "TERM=xterm LC_ALL=C LANG=C '$TOOL'"
e2e_wait_drawn "press q to quit" || e2e_fail "start with TERM=xterm LC_ALL=C"
row7="$(e2e_screen_colors | sed -n 7p)"
grep -qF "${ESC}[31mF4" <<<"$row7" || e2e_fail "8 colours: red: $row7"
grep -qF "${ESC}[1m${ESC}[31mFC" <<<"$row7" || e2e_fail "8 colours: light red is not bold red: $row7"
# The alternate character set (shifted out: SO ... SI): a checker board,
# then the double box lines as the terminal's single ones.
colors="$(e2e_screen_colors)"
grep -qF $'\x0eaxkjmlq\x0f' <<<"$colors" || e2e_fail "no line-drawing fallback: $(sed -n 1p <<<"$colors")"
grep -qF $'\x0elqqk' <<<"$colors" || e2e_fail "no line-drawing frame"
e2e_keys q
expect_status 0 "q with TERM=xterm"
expect_modes_restored "TERM=xterm"

# --- an unknown terminal type: a clear reason ------------------------------
start_tool "TERM=vx-no-such-terminal '$TOOL'"
expect_status 1 "unknown TERM"
grep -qF 'terminal type "vx-no-such-terminal"' "$E2E_DIR/err.txt" || e2e_fail "unknown TERM: $(cat "$E2E_DIR/err.txt")"
expect_modes_restored "unknown TERM"

# --- too small, then resized; centred in a larger terminal -----------------
e2e_reset
E2E_W=60 E2E_H=20
e2e_run "'$TOOL' 2>err.txt"
e2e_wait "VIRXANEL needs a terminal of at least" || e2e_fail "no size message"
e2e_screen | tr -s '\n ' '  ' | grep -qF "VIRXANEL needs a terminal of at least 80x24 (this one is 60x20)" ||
  e2e_fail "size message text"
e2e_tmux resize-window -t main -x 80 -y 25
e2e_wait_drawn "press q to quit" 5 || e2e_fail "not drawn after growing to 80x25"
e2e_screen | grep -qF "GLYPHS ▒║╗╝╚╔═↑↓→←" || e2e_fail "not drawn whole after the resize"
! e2e_screen | grep -qF "needs a terminal" || e2e_fail "the size message stayed"
e2e_tmux resize-window -t main -x 100 -y 31
e2e_wait "          GLYPHS" 5 || e2e_fail "not centred at 100x31"
[ "$(e2e_screen | sed -n 4p)" = "          GLYPHS ▒║╗╝╚╔═↑↓→←" ] || e2e_fail "centring at 100x31"
e2e_tmux resize-window -t main -x 80 -y 24
for ((i = 0; i < 100; i++)); do
  [ "$(e2e_screen | sed -n 1p)" = "GLYPHS ▒║╗╝╚╔═↑↓→←" ] && break
  sleep 0.05
done
[ "$(e2e_screen | sed -n 1p)" = "GLYPHS ▒║╗╝╚╔═↑↓→←" ] || e2e_fail "80x24: row 1 not on top"
[ "$(e2e_screen | wc -l)" = 24 ] || e2e_fail "80x24: not 24 lines"
! e2e_screen | grep -qF "BOTTOM" || e2e_fail "80x24: row 25 shown"
key_shows Left "KEY 0,75 (2 bytes)"
e2e_keys q
expect_status 0 "q after resizing"
expect_modes_restored "resizing" resized
E2E_W=80 E2E_H=25
# --- sound: tones reach the audio output; without a device, silence -------
# 9 + 4 + 1 ticks of square wave (0.769 s at 48000 Hz); the disk driver
# writes what the callback renders.
start_tool "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=tones.raw '$TOOL' --tones"
expect_status 0 "tones on the disk driver"
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "tones: stderr: $(cat "$E2E_DIR/err.txt")"
loud="$(od -An -v -td2 -w2 "$E2E_DIR/tones.raw" | awk '$1 > 200 || $1 < -200 { n++ } END { print n + 0 }')"
((loud > 35500 && loud < 37500)) || e2e_fail "tones: $loud loud samples, expected about 36900"
start_tool "SDL_AUDIODRIVER=vx-no-such-driver '$TOOL' --tones"
expect_status 0 "tones without an audio device"
[ ! -s "$E2E_DIR/err.txt" ] || e2e_fail "silent: stderr: $(cat "$E2E_DIR/err.txt")"
expect_modes_restored "silent tones"

echo "terminal: all checks passed"
