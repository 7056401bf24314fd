#!/usr/bin/env bash
# Makes sure the Debian packages that the build needs are present.
# As root it installs what is missing; otherwise it prints the command to run and fails.
set -euo pipefail
need=(cmake make g++ pkg-config libncurses-dev libsdl2-dev libgtest-dev tmux dpkg-dev man-db groff-base)
[ "${1:-}" = "--extra" ] && shift && need+=("$@")
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
