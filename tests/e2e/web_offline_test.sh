#!/usr/bin/env bash
# The page installable and playable offline: its manifest, its icons, and
# its service worker, in headless Chromium.
# Usage: web_offline_test.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/web_lib.sh" "$1"
web_python web_offline_test.py "$WEB"
