# Helpers of the window tests: a private Xvfb display, the game's window,
# screenshots of it and comparisons with the renderer's own pictures.
# Usage: source window_lib.sh; win_start_display W H; win_run CMD...; ...

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

win_start_display() {
  WIN_DIR="$(mktemp -d)"
  trap win_stop EXIT
  win_start_server "$1" "$2"
  unset WAYLAND_DISPLAY
  # The tests listen to nothing: a silent audio driver keeps them quiet.
  export SDL_AUDIODRIVER=dummy
  # The leak checker of a sanitizer build looks at the game's memory, not at
  # the D-Bus connection that the system's libraries keep until the end.
  printf 'leak:%s\n' libdbus-1.so >"$WIN_DIR/lsan.supp"
  export LSAN_OPTIONS="suppressions=$WIN_DIR/lsan.supp"
}

# Start an X server of W x H pixels on a free display, as WIN_XVFB, and
# point DISPLAY at it. Usage: win_start_server W H
win_start_server() {
  rm -f "$WIN_DIR/display"
  # -displayfd picks a free display and writes its number once it is ready.
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$WIN_DIR/display" >>"$WIN_DIR/xvfb.log" 2>&1 &
  WIN_XVFB=$!
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$WIN_DIR/display" ] && break
    sleep 0.05
  done
  [ -s "$WIN_DIR/display" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$WIN_DIR/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$WIN_DIR/display")"
}

# Start a command in $WIN_DIR/run with no terminal; its exit status goes to
# $WIN_DIR/status. Sets WIN_ID to its window.
win_run() {
  mkdir -p "$WIN_DIR/run"
  rm -f "$WIN_DIR/status" "$WIN_DIR/pid"
  (cd "$WIN_DIR/run" && {
    "$@" </dev/null >"$WIN_DIR/out.log" 2>&1 &
    echo $! >"$WIN_DIR/pid"
    wait $! && echo 0 >"$WIN_DIR/status" || echo $? >"$WIN_DIR/status"
  }) &
  WIN_SUB=$!
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$WIN_DIR/pid" ] && break
    sleep 0.05
  done
  WIN_PID="$(cat "$WIN_DIR/pid")"
  WIN_ID=""
  for ((i = 0; i < 200; i++)); do
    WIN_ID="$(xdotool search --name '^VIRXANEL$' 2>/dev/null | head -1 || true)"
    [ -n "$WIN_ID" ] && break
    [ -s "$WIN_DIR/status" ] && break
    sleep 0.05
  done
  [ -n "$WIN_ID" ] || win_fail "no window titled VIRXANEL"
}

# The window's pixels as a PNG.
win_shot() { xwd -silent -id "$WIN_ID" | convert xwd:- "$1"; }

# The number of pixels in which two pictures differ (or "error").
win_diff() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# The expected picture NAME: cells ROWS x COLS from ROW, COL of the
# renderer's picture SRC, enlarged by WIN_SCALE with square pixels, the
# picture's corner at WIN_X0, WIN_Y0 in the window (default 0, 0). Cells
# that may differ (drawn in random colours) are given as MASK_ROW MASK_COL
# MASK_LEN triples, in screen cells, and blacked out in both pictures.
win_expect() {
  local name="$1" src="$2" row="$3" col="$4" rows="$5" cols="$6" s="$WIN_SCALE"
  shift 6
  local draw=() x0 y0
  while [ $# -ge 3 ]; do
    x0=$((($2 - col) * 9 * s))
    y0=$((($1 - row) * 16 * s))
    draw+=(-draw "rectangle $x0,$y0 $((x0 + $3 * 9 * s - 1)),$((y0 + 16 * s - 1))")
    shift 3
  done
  printf '%s %s %s %s\n' "$((${WIN_X0:-0} + (col - 1) * 9 * s))" "$((${WIN_Y0:-0} + (row - 1) * 16 * s))" \
    "$((cols * 9 * s))" "$((rows * 16 * s))" >"$WIN_DIR/$name.geometry"
  : >"$WIN_DIR/$name.mask"
  [ ${#draw[@]} -eq 0 ] || printf '%s\0' "${draw[@]}" >"$WIN_DIR/$name.mask"
  convert "$src" -crop "$((cols * 9))x$((rows * 16))+$(((col - 1) * 9))+$(((row - 1) * 16))" +repage \
    -sample "$((s * 100))%" -fill black ${draw[@]+"${draw[@]}"} "$WIN_DIR/$name.expected.png"
}

# The expected pictures of a game's screens, drawn by TOOL
# (render_screen_tool) into $WIN_DIR/NAME.ppm: instructions (the framed page,
# rows 1..22 and columns 10..71; the title left around it and the letters
# of the name on row 3 are in random colours), options (answered Enter, 0,
# n; OPTIONS_MASK: cells that may differ, as win_expect takes them),
# name_prompt and play_again. Usage: win_expect_game_screens TOOL [OPTIONS_MASK...]
win_expect_game_screens() {
  local tool="$1"
  shift
  "$tool" instructions "$WIN_DIR/instructions.ppm"
  "$tool" options "$WIN_DIR/options.ppm"
  "$tool" text 18 1 7 0 "ENTER NAME (8 LETTERS)" "$WIN_DIR/name_prompt.ppm"
  "$tool" text 14 30 7 0 "  PLAY AGAIN (Y/N)  " "$WIN_DIR/play_again.ppm"
  win_expect instructions "$WIN_DIR/instructions.ppm" 1 10 22 62 3 32 17
  win_expect options "$WIN_DIR/options.ppm" 1 1 25 80 "$@"
  win_expect name_prompt "$WIN_DIR/name_prompt.ppm" 18 1 1 22
  win_expect play_again "$WIN_DIR/play_again.ppm" 14 30 1 20
}

# Wait until the window shows the expected picture NAME (default 10 s).
win_wait() {
  local name="$1" limit="${2:-10}" x y w h draw=()
  read -r x y w h <"$WIN_DIR/$name.geometry"
  mapfile -d '' draw <"$WIN_DIR/$name.mask"
  local end=$((SECONDS + limit))
  while :; do
    win_shot "$WIN_DIR/now.png"
    convert "$WIN_DIR/now.png" -crop "${w}x$h+$x+$y" +repage -fill black ${draw[@]+"${draw[@]}"} \
      "$WIN_DIR/now_crop.png"
    [ "$(win_diff "$WIN_DIR/now_crop.png" "$WIN_DIR/$name.expected.png")" = 0 ] && return 0
    ((SECONDS < end)) || break
    sleep 0.1
  done
  echo "the window never showed $name (last picture: $WIN_DIR/now.png)" >&2
  return 1
}

# The options answered from the instructions page on view: the key that
# leaves the page answers the skill level (Enter: level 1), no junk rows,
# the well kept (n). The ready line is left to the caller.
win_answer_options() {
  xdotool windowfocus --sync "$WIN_ID"
  # Keys pressed while the page is being drawn are discarded.
  sleep 0.3
  win_keys Return
  sleep 0.5
  win_type 0
  win_keys Return
  sleep 0.5
  win_type n
  win_keys Return
}

# The game in the window from its instructions page into play: the options
# answered and the ready line too. Needs the expected pictures
# "instructions" and "options" of win_expect. False when a screen does not
# come.
win_into_play() {
  win_wait instructions 30 || return 1
  win_answer_options
  win_wait options 10 || return 1
  win_keys Return
}

# Keys to the window, as the X server delivers them from a keyboard.
win_keys() { xdotool key --delay 60 "$@"; }
win_type() { xdotool type --delay 80 "$1"; }

# Ask the window to close, as a window manager's close button does: the
# WM_DELETE_WINDOW message of the ICCCM.
win_close() {
  python3 - "$WIN_ID" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.xclient.data[1] = 0  # CurrentTime
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# Wait until the program has exited; echo its status.
win_wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$WIN_DIR/status" ]; then cat "$WIN_DIR/status"; return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for the program to exit" >&2
  return 1
}

win_fail() {
  echo "FAIL: $*" >&2
  [ -s "${WIN_DIR:-/nonexistent}/out.log" ] && cat "$WIN_DIR/out.log" >&2
  # Keep the last pictures where the build folder is, for a look.
  if [ -n "${WIN_KEEP:-}" ] && [ -d "$WIN_DIR" ]; then cp "$WIN_DIR"/*.png "$WIN_KEEP"/ 2>/dev/null || true; fi
  exit 1
}

win_stop() {
  if [ -n "${WIN_PID:-}" ]; then kill "$WIN_PID" 2>/dev/null || true; wait "$WIN_SUB" 2>/dev/null || true; fi
  if [ -n "${WIN_XVFB:-}" ]; then kill "$WIN_XVFB" 2>/dev/null || true; wait "$WIN_XVFB" 2>/dev/null || true; fi
  rm -rf "$WIN_DIR"
}
