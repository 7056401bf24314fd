#!/usr/bin/env bash
# Writes PNG files with render_png_tool and decodes them with python3's zlib,
# an implementation of its own. Skips (77) without python3.
set -euo pipefail
tool=$1 out=$2
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is missing"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out"
"$tool" "$out"
python3 "$(dirname "$0")/check_png.py" "$out"
