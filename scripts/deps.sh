#!/usr/bin/env bash
# Makes sure the Debian packages of the named sets are present, and the
# locales that a set needs generated.
#
#   deps.sh [--check] [SET...] [--extra PACKAGE...]
#
# SET is one of the sets below (build when none is named); --extra adds
# single packages to them. As root it installs what is missing with apt-get;
# otherwise, or with --check, it prints the commands to run and fails.
# Without dpkg-query (not a Debian system) it cannot check: it says so and
# leaves it to CMake to report what the build is missing.
set -euo pipefail

packages_of() {
  case "$1" in
    # What the game needs to build: `make play`, `make`, `make install`.
    build) echo cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev libgif-dev libpng-dev ;;
    # The tests of `make test`, the manual page checks and the Debian package;
    # a sound server of the tests' own and parec, which records what the game
    # plays into it.
    test) echo libgtest-dev tmux groff-base man-db bsdextrautils dpkg-dev file lintian desktop-file-utils locales \
      python3 python3-pytest python3-pytest-xdist python3-pytest-timeout appstream pulseaudio pulseaudio-utils ;;
    # What `make deb` needs beyond the build (appstream validates the metainfo).
    package) echo dpkg-dev file appstream ;;
    # The window tests: a virtual X server, keys, screenshots, and Python for
    # the close message a window manager sends.
    window-test) echo xvfb xdotool x11-apps imagemagick python3 ;;
    # The VGA text font of the window.
    font) echo console-setup-linux psf-unifont ;;
    # The Windows program, cross-built with mingw-w64 (posix threads) and
    # zlib, its zip and per-user installer, the icon drawn from the game's
    # SVG, and wine to run it.
    windows) echo cmake make gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
      libz-mingw-w64-dev wine wine64 nsis zip librsvg2-bin python3 ;;
    # Its tests under wine: GoogleTest's sources built for Windows, pytest,
    # tmux for the console, Xvfb and its tools for the window, a sound
    # server of the tests' own and its recorder for waveOut.
    windows-test) echo googletest python3-pytest python3-pytest-timeout python3-pytest-xdist file tmux xvfb xdotool \
      x11-apps imagemagick pulseaudio pulseaudio-utils ;;
    # The browser build (emscripten, and the rasterizer that draws its icons) and its tests
    # (node runs the unit tests of the page's script).
    web) echo emscripten node-acorn nodejs librsvg2-bin chromium chromium-driver python3-selenium ;;
    *) return 1 ;;
  esac
}

# The locales that a set needs beyond its packages, made from the sources of
# the locales package when they are missing.
locales_of() {
  case "$1" in
    # A locale whose decimal point is a comma: typed numbers must not follow it.
    test) echo de_DE.UTF-8 ;;
  esac
}

# A locale's name as `locale -a` writes it, for comparing: de_DE.UTF-8 is
# listed as de_DE.utf8.
locale_key() {
  local name="${1,,}"
  printf '%s\n' "${name//-/}"
}

have_locale() {
  local want listed
  want="$(locale_key "$1")"
  while read -r listed; do
    [ "$(locale_key "$listed")" = "$want" ] && return 0
  done < <(locale -a 2>/dev/null)
  return 1
}

# Sets `make_locale` to the command that makes a locale named LANGUAGE.CHARSET.
make_locale_of() { make_locale=(localedef -i "${1%%.*}" -c -f "${1#*.}" "$1"); }

die() { echo "deps.sh: $*" >&2; exit 2; }

check_only=0
sets=()
extra=()
need=()
need_locales=()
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
  read -ra named <<<"$(locales_of "$s")"
  need_locales+=(${named[@]+"${named[@]}"})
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

as_root=0
[ "$check_only" -eq 0 ] && [ "$(id -u)" -eq 0 ] && as_root=1

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$as_root" -eq 1 ]; then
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
fi

missing_locales=()
for l in ${need_locales[@]+"${need_locales[@]}"}; do
  have_locale "$l" || missing_locales+=("$l")
done
[ ${#missing_locales[@]} -eq 0 ] && exit 0

if [ "$as_root" -eq 1 ]; then
  for l in "${missing_locales[@]}"; do
    make_locale_of "$l"
    echo "Generating the locale $l"
    # localedef exits 1 for mere warnings with the locale written: whether it
    # is there afterwards is what counts.
    "${make_locale[@]}" >/dev/null || :
    have_locale "$l" || die "could not generate the locale $l (${make_locale[*]})"
  done
else
  echo "Missing locales. Run:"
  for l in "${missing_locales[@]}"; do
    make_locale_of "$l"
    echo "  sudo ${make_locale[*]}"
  done
  exit 1
fi
