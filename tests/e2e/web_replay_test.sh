#!/usr/bin/env bash
# Recorded games on the page: the games of tests/replays opened, dropped and
# linked, watched at every speed (one changed half-way) to the screens and
# scores they end on, without writing the stored table; a picture saved;
# what is no recording refused on one line (web_share_test.py replays).
# Usage: web_replay_test.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/web_lib.sh" "$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
web_python web_share_test.py replays "$WEB" "$work" "$REPO/tests/replays"
