#!/usr/bin/env bash
# Figures of --export (no test asserts them): how many times faster than
# real time a recorded game becomes an animated GIF (the recording's length
# over the export's wall time, one run), and how large the GIF is for each
# minute of play, at scale 1.
# Usage: export_bench.sh PROGRAM [RECORDING]
set -euo pipefail
BIN="$1"
REC="${2:-$(dirname "$0")/../tests/replays/level_advance.vxr}"
name="$(basename "$REC")"

row() { printf '%-62s %-30s %-18s %s\n' "$@"; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
length_ns="$(awk '$1 == "key" { t = $4 } END { print t }' "$REC")"
start="$(date +%s%N)"
if ! "$BIN" --replay "$REC" --export "$out/game.gif" </dev/null >"$out/log" 2>&1; then
  row "Export: $name as a GIF" "not measured" "-" "$(head -1 "$out/log")"
  exit 1
fi
end="$(date +%s%N)"
bytes="$(stat -c %s "$out/game.gif")"
awk -v len="$length_ns" -v wall="$((end - start))" -v bytes="$bytes" -v name="$name" '
  function row(a, b, c, d) { printf "%-62s %-30s %-18s %s\n", a, b, c, d }
  BEGIN {
    speed = len / wall
    row("Export: " name " as a GIF, times real time", sprintf("%.0fx (%.1f s in %.3f s)", speed, len / 1e9, wall / 1e9),
        ">= 50x", speed >= 50 ? "met" : "MISSED")
    per_minute = bytes / 1000 / (len / 60e9)
    row("Export: GIF size a minute of play, scale 1", sprintf("%.0f KB (%d bytes in all)", per_minute, bytes),
        "<= 200 KB", per_minute <= 200 ? "met" : "MISSED")
  }'
