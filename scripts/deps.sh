#!/usr/bin/env bash
# Makes sure the Debian packages of the named sets are present.
#
#   deps.sh [--check] [SET...] [--extra PACKAGE...]
#
# SET is one of the sets below (build when none is named); --extra adds
# single packages to them. As root it installs what is missing with apt-get;
# otherwise, or with --check, it prints the command to run and fails.
# Without dpkg-query (not a Debian system) it cannot check: it says so and
# leaves it to CMake to report what the build is missing.
set -euo pipefail

packages_of() {
  case "$1" in
    # What the game needs to build: `make play`, `make`, `make install`.
    build) echo cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev ;;
    # The tests of `make test`, the manual page checks and the Debian package.
    test) echo libgtest-dev tmux groff-base man-db bsdextrautils dpkg-dev file lintian desktop-file-utils ;;
    # What `make deb` needs beyond the build.
    package) echo dpkg-dev file ;;
    # The window tests: a virtual X server, keys, screenshots, and Python for
    # the close message a window manager sends.
    window-test) echo xvfb xdotool x11-apps imagemagick python3 ;;
    # The VGA text font of the window.
    font) echo console-setup-linux psf-unifont ;;
    # The browser build and its tests.
    web) echo emscripten node-acorn chromium chromium-driver python3-selenium ;;
    *) return 1 ;;
  esac
}

die() { echo "deps.sh: $*" >&2; exit 2; }

check_only=0
sets=()
extra=()
need=()
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check_only=1 ;;
    --extra) shift; extra+=("$@"); break ;;
    -*) die "unknown option $1" ;;
    *) sets+=("$1") ;;
  esac
  shift
done
[ ${#sets[@]} -gt 0 ] || sets=(build)

for s in "${sets[@]}"; do
  list="$(packages_of "$s")" || die "no package set named $s"
  read -ra packages <<<"$list"
  need+=("${packages[@]}")
done
need+=(${extra[@]+"${extra[@]}"})

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps.sh: cannot check the packages here (no dpkg-query); the build reports what is missing."
  exit 0
fi

missing=()
for p in "${need[@]}"; do
  case " ${missing[*]} " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$check_only" -eq 0 ] && [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another install running at the same time holds the lock: wait for it.
  apt_opts=(-qq -o DPkg::Lock::Timeout=600)
  apt-get "${apt_opts[@]}" update
  apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
