#!/usr/bin/env bash
# scripts/deps.sh on a made-up machine: a PATH of our own whose dpkg-query
# answers from a list, whose id says root or not, and whose apt-get only
# writes down how it was called, and whose locale tools answer from a list
# and write down what they were asked to make. Nothing is installed for real.
# Usage: deps_test.sh BUILD_DIR (the build folder is not used)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$src/scripts/deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

bash_bin="$(command -v bash)"
bin="$work/bin"
mkdir -p "$bin"
ln -s "$(command -v grep)" "$bin/grep"
cat >"$bin/id" <<EOF
#!$bash_bin
echo "\${FAKE_UID:-1000}"
EOF
cat >"$bin/apt-get" <<EOF
#!$bash_bin
echo "\$*" >>"$work/apt.log"
EOF
cat >"$bin/dpkg-query" <<EOF
#!$bash_bin
# dpkg-query -W -f=FORMAT PACKAGE: installed when PACKAGE is in installed.txt.
pkg="\${!#}"
if grep -qx -- "\$pkg" "$work/installed.txt" 2>/dev/null; then printf 'install ok installed'; else exit 1; fi
EOF
cat >"$bin/locale" <<EOF
#!$bash_bin
# locale -a: the locales in locales.txt.
cat "$work/locales.txt" 2>/dev/null || :
EOF
cat >"$bin/localedef" <<EOF
#!$bash_bin
# Writes down how it was called; makes the locale (as locale -a names it)
# unless localedef.fails is there, and exits 1 as for a warning either way.
echo "\$*" >>"$work/localedef.log"
[ -e "$work/localedef.fails" ] || echo "\${!#}" | sed 's/UTF-8\$/utf8/' >>"$work/locales.txt"
exit 1
EOF
ln -s "$(command -v cat)" "$bin/cat"
ln -s "$(command -v sed)" "$bin/sed"
chmod +x "$bin"/*

# Runs deps.sh with PATH=$1 and the rest as its arguments; sets status, out.
run() {
  local path="$1"
  shift
  rm -f "$work/apt.log" "$work/localedef.log"
  set +e
  out="$(PATH="$path" "$bash_bin" "$deps" "$@" 2>&1)"
  status=$?
  set -e
}

build_set="cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev libgif-dev libpng-dev"

# --- Without dpkg-query (another distribution): it cannot check, says so and
# lets the build go on, in every mode and for every set.
nodpkg="$work/nodpkg"
mkdir -p "$nodpkg"
ln -s "$bin/grep" "$nodpkg/grep"
ln -s "$bin/id" "$nodpkg/id"
ln -s "$bin/apt-get" "$nodpkg/apt-get"
for args in "build" "--check build package" "build test window-test font web"; do
  # shellcheck disable=SC2086
  FAKE_UID=0 run "$nodpkg" $args
  [ "$status" -eq 0 ] || fail "without dpkg-query, deps.sh $args ended with $status: $out"
  case "$out" in *"cannot check"*) ;; *) fail "without dpkg-query, deps.sh $args did not say it cannot check: $out" ;; esac
  [ ! -e "$work/apt.log" ] || fail "without dpkg-query, deps.sh $args ran apt-get: $(cat "$work/apt.log")"
done

# --- Nothing installed: what each mode does with what is missing.
#   uid|arguments|status|the line it prints, or the apt-get call it makes
: >"$work/installed.txt"
while IFS='|' read -r uid args want_status want; do
  # shellcheck disable=SC2086
  FAKE_UID="$uid" run "$bin" $args
  [ "$status" -eq "$want_status" ] || fail "deps.sh $args as uid $uid ended with $status, not $want_status: $out"
  case "$want" in
    apt:*)
      [ -f "$work/apt.log" ] || fail "deps.sh $args as root did not run apt-get: $out"
      grep -qxF -- "${want#apt:}" "$work/apt.log" ||
        fail "deps.sh $args as root ran apt-get otherwise than with ${want#apt:}: $(cat "$work/apt.log")"
      ;;
    *)
      [ ! -e "$work/apt.log" ] || fail "deps.sh $args as uid $uid ran apt-get: $(cat "$work/apt.log")"
      printf '%s\n' "$out" | grep -qxF -- "$want" || fail "deps.sh $args as uid $uid did not print \"$want\": $out"
      ;;
  esac
done <<EOF
1000||1|  sudo apt-get install $build_set
1000|build|1|  sudo apt-get install $build_set
0|--check build|1|  sudo apt-get install $build_set
0|--check build package|1|  sudo apt-get install $build_set dpkg-dev file
0|--check window-test|1|  sudo apt-get install xvfb xdotool x11-apps imagemagick python3
0|--check font|1|  sudo apt-get install console-setup-linux psf-unifont
0|--check web|1|  sudo apt-get install emscripten node-acorn librsvg2-bin chromium chromium-driver python3-selenium
0|--check build --extra clang|1|  sudo apt-get install $build_set clang
0|build|0|apt:-qq -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $build_set
EOF

# --- Partly installed: only what is missing is named, each package once even
# when two sets share it; all present, it says nothing and succeeds.
# shellcheck disable=SC2086
printf '%s\n' $build_set dpkg-dev >"$work/installed.txt"
FAKE_UID=1000 run "$bin" build package test
[ "$status" -eq 1 ] || fail "with the test tools missing, deps.sh ended with $status"
printf '%s\n' "$out" | grep -qxF "  sudo apt-get install file libgtest-dev tmux groff-base man-db bsdextrautils lintian desktop-file-utils locales python3 python3-pytest python3-pytest-xdist python3-pytest-timeout pulseaudio pulseaudio-utils" ||
  fail "deps.sh did not name exactly the missing packages once each: $out"
# shellcheck disable=SC2086
printf '%s\n' $build_set >"$work/installed.txt"
FAKE_UID=0 run "$bin" build
{ [ "$status" -eq 0 ] && [ -z "$out" ] && [ ! -e "$work/apt.log" ]; } ||
  fail "with everything installed, deps.sh build ended with $status, said \"$out\" or ran apt-get"

# --- The locale of the test set: named when missing, made as root, checked
# afterwards, left alone when there.
test_set="libgtest-dev tmux groff-base man-db bsdextrautils dpkg-dev file lintian desktop-file-utils locales python3 python3-pytest python3-pytest-xdist python3-pytest-timeout pulseaudio pulseaudio-utils"
make_de="localedef -i de_DE -c -f UTF-8 de_DE.UTF-8"
# shellcheck disable=SC2086
printf '%s\n' $build_set $test_set >"$work/installed.txt"
printf '%s\n' C C.utf8 POSIX fr_FR.utf8 >"$work/locales.txt"
for uid_args in "1000 test" "0 --check test"; do
  # shellcheck disable=SC2086
  FAKE_UID="${uid_args%% *}" run "$bin" ${uid_args#* }
  { [ "$status" -eq 1 ] && printf '%s\n' "$out" | grep -qxF "  sudo $make_de"; } ||
    fail "without the locale, deps.sh ${uid_args#* } as uid ${uid_args%% *} gave $status: $out"
  [ ! -e "$work/localedef.log" ] || fail "deps.sh ${uid_args#* } made a locale: $(cat "$work/localedef.log")"
done
FAKE_UID=0 run "$bin" build test
[ "$status" -eq 0 ] || fail "as root, deps.sh build test did not make the locale: $status: $out"
grep -qxF -- "${make_de#localedef }" "$work/localedef.log" ||
  fail "deps.sh ran localedef otherwise than as $make_de: $(cat "$work/localedef.log" 2>/dev/null)"
[ ! -e "$work/apt.log" ] || fail "with every package there, deps.sh ran apt-get: $(cat "$work/apt.log")"
FAKE_UID=0 run "$bin" test
{ [ "$status" -eq 0 ] && [ -z "$out" ] && [ ! -e "$work/localedef.log" ]; } ||
  fail "with the locale there, deps.sh test ended with $status, said \"$out\" or made it again"
printf '%s\n' C POSIX >"$work/locales.txt"
touch "$work/localedef.fails"
FAKE_UID=0 run "$bin" test
{ [ "$status" -eq 2 ] && [[ "$out" == *"could not generate the locale de_DE.UTF-8"* ]]; } ||
  fail "a locale that localedef did not make gave status $status: $out"

# --- A set that does not exist is an error, never an empty list.
FAKE_UID=0 run "$bin" build nosuchset
{ [ "$status" -eq 2 ] && [[ "$out" == *"no package set named nosuchset"* ]]; } ||
  fail "an unknown set gave status $status: $out"

echo "deps.sh: package sets, locales, check-only mode and machines without dpkg-query: ok"
