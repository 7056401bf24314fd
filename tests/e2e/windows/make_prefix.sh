#!/usr/bin/env bash
# The wine prefix of a run of the Windows tests, made fresh:
#   make_prefix.sh PREFIX          remove PREFIX and make it anew
#   make_prefix.sh --stop PREFIX   stop its wine server
set -euo pipefail
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
if [ "${1:-}" = --stop ]; then
  WINEPREFIX="$2" /usr/lib/wine/wineserver -k 2>/dev/null || true
  exit 0
fi
export WINEPREFIX="$1"
/usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
# No display: wine makes its prefix without showing anything.
DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w
test -f "$WINEPREFIX/system.reg"
echo "made $WINEPREFIX"
