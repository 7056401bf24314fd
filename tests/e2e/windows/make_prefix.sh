#!/usr/bin/env bash
# The wine prefix of a run of the Windows tests, made fresh, and the X
# display its programs share:
#   make_prefix.sh PREFIX          remove PREFIX and make it anew; start an
#                                  X server (Xvfb) whose name goes to
#                                  PREFIX/display
#   make_prefix.sh --stop PREFIX   stop its wine server and its X server
#
# Wine starts a desktop process once for all the programs of a prefix that
# run at the same time: started by a program without a display, it can open
# no window for any of them afterwards. So every program of the run gets a
# display, PREFIX/display, unless it opens its window on one of its own.
set -euo pipefail
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
if [ "${1:-}" = --stop ]; then
  export WINEPREFIX="$2"
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  if [ -f "$WINEPREFIX/xvfb.pid" ]; then kill "$(cat "$WINEPREFIX/xvfb.pid")" 2>/dev/null || true; fi
  exit 0
fi
export WINEPREFIX="$1"
if [ -f "$WINEPREFIX/xvfb.pid" ]; then kill "$(cat "$WINEPREFIX/xvfb.pid")" 2>/dev/null || true; fi
/usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# -displayfd picks a free display and writes its number once it is ready.
# Its size is that of the window tests' own displays (drivers/xvfb.py):
# wine tells every program of the prefix the size of the screen its desktop
# process found, and a window opens at the largest scale that fits it.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WINEPREFIX/display.number" >/dev/null 2>&1 </dev/null &
echo $! >"$WINEPREFIX/xvfb.pid"
for _ in $(seq 200); do [ -s "$WINEPREFIX/display.number" ] && break; sleep 0.05; done
[ -s "$WINEPREFIX/display.number" ] || { echo "Xvfb did not start" >&2; exit 1; }
echo ":$(head -1 "$WINEPREFIX/display.number")" >"$WINEPREFIX/display"
DISPLAY="$(cat "$WINEPREFIX/display")" "$wine" wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w
test -f "$WINEPREFIX/system.reg"
echo "made $WINEPREFIX, its display $(cat "$WINEPREFIX/display")"
