#!/usr/bin/env bash
# Regenerates the font table from the Debian console fonts and checks that it
# is byte for byte the committed one. Skips (77) when the font is missing.
set -euo pipefail
src=$1 out=$2
fonts=/usr/share/consolefonts
for f in FullGreek-VGA16 Uni2-VGA16; do
  if [ ! -r "$fonts/$f.psf.gz" ]; then
    echo "SKIP: $fonts/$f.psf.gz is missing (apt-get install console-setup-linux)"
    exit 77
  fi
done
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is missing"
  exit 77
fi
mkdir -p "$out"
python3 "$src/scripts/make_cp437_font.py" --font-dir "$fonts" --output "$out/cp437_font_data.cpp"
if ! cmp "$out/cp437_font_data.cpp" "$src/src/console/render/cp437_font_data.cpp"; then
  diff -u "$src/src/console/render/cp437_font_data.cpp" "$out/cp437_font_data.cpp" | head -40
  echo "FAIL: the committed font table differs from a fresh one: rerun scripts/make_cp437_font.py"
  exit 1
fi
# Twice in a row gives the same bytes.
python3 "$src/scripts/make_cp437_font.py" --font-dir "$fonts" --output "$out/again.cpp"
cmp "$out/cp437_font_data.cpp" "$out/again.cpp"
echo "the font table regenerates unchanged"
