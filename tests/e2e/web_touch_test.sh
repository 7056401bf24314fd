#!/usr/bin/env bash
# The page on a phone's touch screen and with a gamepad, in headless
# Chromium. The phone's screenshots stay in the build folder's web_screens/.
# Usage: web_touch_test.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/web_lib.sh" "$1"
web_python web_touch_test.py "$WEB" "$BUILD_DIR/web_screens"
