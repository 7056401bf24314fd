#!/usr/bin/env bash
# Runs a Windows program under wine in the prefix of the run, on its display
# (make_prefix.sh tells why every program of the prefix has one):
#   run.sh PREFIX PROGRAM.exe [ARG...]
set -euo pipefail
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;winealsa.drv=d"
shift
[ -f "$WINEPREFIX/display" ] && DISPLAY="$(cat "$WINEPREFIX/display")" && export DISPLAY
exec /usr/lib/wine/wine64 "$@"
