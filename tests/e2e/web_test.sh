#!/usr/bin/env bash
# The game in a browser tab: headless Chromium plays the page that `make web`
# builds (built here when it is missing), with real key events.
# Usage: web_test.sh BUILD_DIR (the CMake build folder of the tests)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
top="$(dirname "$build")"
web="$top/web"

if [ ! -s "$web/index.html" ] || [ ! -s "$web/virxanel.wasm" ]; then
  make -C "$repo" BUILD="$top" web >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tests/render_screen_tool" instructions "$work/instructions.rgba"
# Debian's selenium lives with Debian's python, which may not come first on PATH.
cd "$here" && /usr/bin/python3 web_test.py "$web" "$work/instructions.rgba"
