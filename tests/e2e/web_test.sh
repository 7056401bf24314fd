#!/usr/bin/env bash
# The game in a browser tab: headless Chromium plays the page that `make web`
# builds (built here when it is missing), with real key events.
# Usage: web_test.sh BUILD_DIR (the CMake build folder of the tests)
source "$(dirname "${BASH_SOURCE[0]}")/web_lib.sh" "$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/tests/render_screen_tool" instructions "$work/instructions.rgba"
web_python web_test.py "$WEB" "$work/instructions.rgba"
