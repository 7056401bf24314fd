#!/usr/bin/env bash
# Installing the game: what `cmake --install` lays out under a DESTDIR, the
# manual page it carries, uninstalling from the record, the hardening of the
# program, and the Debian package, which lintian must pass.
# Usage: install_test.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$(cd "${1:?usage: install_test.sh BUILD_DIR}" && pwd)"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$build/virxanel" ] || fail "no game built in $build (build the virxanel target first)"
[ -f "$build/virxanel.6.gz" ] || fail "no compressed manual page in $build (build virxanel_docs)"

# Every build is hardened: a position-independent program, full RELRO with
# every symbol bound at start, and a stack protector.
dynamic="$(readelf -d "$build/virxanel")"
grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q 'Flags:.*PIE' <<<"$dynamic" || fail "the program is not a position-independent executable"
grep -q GNU_RELRO <<<"$(readelf -lW "$build/virxanel")" || fail "the program has no RELRO segment"
grep -q __stack_chk_fail <<<"$(readelf -sW --dyn-syms "$build/virxanel")" || fail "the program has no stack protector"

# One version everywhere: the project's, the manual page's and the changelog's.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
grep -q "^\.TH VIRXANEL 6 [^ ]* \"virxanel $version\"" "$src/doc/virxanel.6" ||
  fail "the manual page does not carry version $version"
head -n 1 "$src/packaging/changelog" | grep -q "^virxanel ($version-[0-9]*) " ||
  fail "the changelog does not begin with version $version: $(head -n 1 "$src/packaging/changelog")"

# --- Install under a DESTDIR, as a distribution would with prefix /usr.
root="$work/root"
# Into a folder that is not there yet, the list holds only what stands above it.
bash "$src/scripts/install_record.sh" before "$work/fresh/usr" "$work/fresh_before.txt" ||
  fail "listing the folders before an install into a new folder failed"
grep -qxF "$work" "$work/fresh_before.txt" && ! grep -q fresh "$work/fresh_before.txt" ||
  fail "the folders before a fresh install: $(cat "$work/fresh_before.txt")"
mkdir -p "$root/usr/games"  # a folder that was there before
bash "$src/scripts/install_record.sh" before "$root/usr" "$work/folders_before.txt"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

bin="$root/usr/games/virxanel"
page="$root/usr/share/man/man6/virxanel.6.gz"
{ [ -f "$bin" ] && [ -x "$bin" ]; } || fail "no executable at usr/games/virxanel"
cmp -s "$bin" "$build/virxanel" || fail "the installed program is not the one built"
gzip -t "$page" || fail "the manual page is not a sound gzip file"
zcat "$page" | cmp -s - "$src/doc/virxanel.6" || fail "the installed page is not doc/virxanel.6"
docs="$root/usr/share/doc/virxanel"
cmp -s "$docs/copyright" "$src/packaging/copyright" || fail "the installed copyright is not packaging/copyright"
zcat "$docs/changelog.Debian.gz" | cmp -s - "$src/packaging/changelog" ||
  fail "the installed changelog is not packaging/changelog"

# The desktop's menu entry starts the window, and the icon it names is there.
entry="$root/usr/share/applications/virxanel.desktop"
icon="$root/usr/share/icons/hicolor/scalable/apps/virxanel.svg"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (make test installs it)"
report="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$report" ] || fail "the desktop entry is not valid: $report"
# Started from the menu, the scores go to the player's data, not to
# whatever folder the launcher starts it in.
grep -qx 'Exec=virxanel --window --data-home' "$entry" ||
  fail "the desktop entry does not start the window keeping the scores among the player's data"
grep -qx 'Terminal=false' "$entry" || fail "the desktop entry asks for a terminal"
grep -qx 'Icon=virxanel' "$entry" || fail "the desktop entry names another icon"
grep -q '<svg ' "$icon" || fail "no SVG icon at $icon"
# What software centres read (tests/e2e/test_appstream.py checks it).
metainfo="$root/usr/share/metainfo/org.example.virxanel.metainfo.xml"

# Exactly these files, nothing else (no tests, no libraries, no headers).
expected="$(printf '%s\n' "$root/usr/games/virxanel" "$docs/changelog.Debian.gz" "$docs/copyright" \
  "$root/usr/share/man/man6/virxanel.6.gz" "$entry" "$icon" "$metainfo" | sort)"
actual="$(find "$root" -type f | sort)"
[ "$actual" = "$expected" ] || fail "installed files differ from the seven expected:
$actual"

# --- The manual page: found by man in section 6, rendered without warnings.
export LC_ALL=C.UTF-8 MANWIDTH=80
found="$(man -M "$root/usr/share/man" -w 6 virxanel 2>&1)" || fail "man does not find the page: $found"
[ "$found" = "$page" ] || fail "man found $found instead of $page"

warnings="$(man --warnings -l "$page" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man reports warnings:
$warnings"
warnings="$(groff -man -ww -z "$src/doc/virxanel.6" 2>&1)"
[ -z "$warnings" ] || fail "groff reports warnings:
$warnings"

# The NAME line must parse for whatis/apropos.
whatis_line="$(lexgrog "$page" 2>&1)" || fail "lexgrog cannot parse the NAME section: $whatis_line"
case "$whatis_line" in
  *'"virxanel - '*) ;;
  *) fail "unexpected NAME line: $whatis_line" ;;
esac

rendered="$(man -l "$page" 2>/dev/null | col -b)"
long="$(printf '%s\n' "$rendered" | awk 'length > 80')"
[ -z "$long" ] || fail "rendered lines wider than 80 columns:
$long"
# Every section a player looks for, and the facts they come for.
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "OPTIONS SCREEN" SCORING FILES \
  ENVIRONMENT "EXIT STATUS"; do
  printf '%s\n' "$rendered" | grep -qx "$heading" || fail "the page has no $heading section"
done
for fact in "HIGHSCOR" "PLAY AGAIN (Y/N)" "Skill level (1-7)" "Number of initial junk rows (0-10)" \
  "Erase screen after each level (Y/N)" "SDL_AUDIODRIVER" "TERM" "escape-time" "80 columns and 24 rows" \
  "--help" "virxanel $version" "--record file" "--replay file" "--window" "720×400" "Alt+Enter" \
  "WAYLAND_DISPLAY" "NO_COLOR" "COLORTERM" "truecolor" "--mute" "--data-home" "XDG_DATA_HOME" \
  "~/.local/share/virxanel/HIGHSCOR" "d-pad left, left stick left" "B (the east button)" "Start Enter" \
  "Back Escape"; do
  printf '%s\n' "$rendered" | tr -s ' \n' ' ' | grep -qF -- "$fact" || fail "the page never mentions: $fact"
done

# --- The installed program, run from another folder, behaves as the page says
# on its ways out that need no player: its options, a mistaken argument,
# and no terminal. Help and version answer on standard output.
run_dir="$work/elsewhere"
mkdir -p "$run_dir"
while IFS='|' read -r args expected_status expected_text; do
  set +e
  # shellcheck disable=SC2086
  (cd "$run_dir" && "$bin" $args </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
  [ "$status" -eq "$expected_status" ] || fail "virxanel $args ended with $status, not $expected_status"
  grep -qF -- "$expected_text" "$work/out" "$work/err" || fail "virxanel $args did not say \"$expected_text\": $(cat "$work/out" "$work/err")"
  [ -z "$(ls -A "$run_dir")" ] || fail "virxanel $args wrote files: $(ls -A "$run_dir")"
done <<'EOF'
--help|0|See man 6 virxanel.
--version|0|virxanel 1.1.0
extra words|2|virxanel: unknown argument 'extra' (see virxanel --help)
|1|needs a terminal
EOF

# --- Uninstall from the record: exactly the installed files go.
record="$work/installed_files.txt"
bash "$src/scripts/install_record.sh" add "$build/install_manifest.txt" "$root" "$record" "$work/folders_before.txt"
while IFS= read -r line; do
  case "$line" in "$root"/*) ;; *) fail "record line outside the DESTDIR: $line" ;; esac
done <"$record"
[ "$(grep -v '/$' "$record" | sort)" = "$expected" ] || fail "the record lists other files: $(cat "$record")"
# The folders it made: all those above its files but usr/games, which stood there.
made="$(printf '%s/\n' "$root/usr/share" "$root/usr/share/man" "$root/usr/share/man/man6" "$root/usr/share/doc" \
  "$docs" "$root/usr/share/applications" "$root/usr/share/icons" "$root/usr/share/icons/hicolor" \
  "$root/usr/share/icons/hicolor/scalable" "$root/usr/share/icons/hicolor/scalable/apps" "$root/usr/share/metainfo" |
  sort)"
[ "$(grep '/$' "$record" | sort)" = "$made" ] || fail "the record lists other folders: $(grep '/$' "$record")"

# A second install into the same place must not duplicate the record.
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
bash "$src/scripts/install_record.sh" add "$build/install_manifest.txt" "$root" "$record"
[ "$(wc -l <"$record")" -eq 18 ] || fail "reinstalling duplicated the record: $(cat "$record")"

# Neighbours that the install did not write stay where they are.
echo other >"$root/usr/games/othergame"
echo other >"$root/usr/share/man/man6/othergame.6"
mkdir -p "$root/usr/share/doc/othergame"
echo other >"$root/usr/share/doc/othergame/copyright"
( unset DESTDIR; bash "$src/scripts/install_record.sh" remove "$record" >"$work/uninstall.log" ) ||
  { cat "$work/uninstall.log" >&2; fail "uninstall failed"; }
[ ! -e "$bin" ] || fail "uninstall left usr/games/virxanel"
[ ! -e "$page" ] || fail "uninstall left the manual page"
[ -z "$(find "$docs" -type f 2>/dev/null)" ] || fail "uninstall left $(find "$docs" -type f)"
{ [ -f "$root/usr/games/othergame" ] && [ -f "$root/usr/share/man/man6/othergame.6" ] &&
  [ -f "$root/usr/share/doc/othergame/copyright" ]; } ||
  fail "uninstall removed files it did not install"
[ -d "$root/usr/games" ] || fail "uninstall removed a directory"
# The folders it made go when they are empty; those that hold others' files stay.
[ ! -e "$docs" ] || fail "uninstall left the empty folder $docs"
[ ! -e "$root/usr/share/applications" ] || fail "uninstall left the empty folder usr/share/applications"
[ ! -e "$root/usr/share/icons" ] || fail "uninstall left the empty folders of the icon"
[ ! -e "$root/usr/share/metainfo" ] || fail "uninstall left the empty folder usr/share/metainfo"
{ [ -d "$root/usr/share/man/man6" ] && [ -d "$root/usr/share/doc/othergame" ]; } ||
  fail "uninstall removed a folder that holds another's files"
[ ! -e "$record" ] || fail "the record outlived the uninstall"

set +e
bash "$src/scripts/install_record.sh" remove "$record" >"$work/out" 2>"$work/err"
status=$?
set -e
{ [ "$status" -ne 0 ] && grep -qF "nothing to uninstall" "$work/err"; } ||
  fail "a second uninstall did not say there is nothing to uninstall (status $status)"

# --- The Debian package made by CPack from this build.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/pkg/virxanel_*.deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || fail "cpack made no single virxanel_*.deb"
deb="${debs[0]}"
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
[ "$files" = "$(printf '%s\n' ./usr/games/virxanel ./usr/share/applications/virxanel.desktop \
  ./usr/share/doc/virxanel/changelog.Debian.gz ./usr/share/doc/virxanel/copyright \
  ./usr/share/icons/hicolor/scalable/apps/virxanel.svg ./usr/share/man/man6/virxanel.6.gz \
  ./usr/share/metainfo/org.example.virxanel.metainfo.xml)" ] ||
  fail "the package holds other files:
$files"
[ "$(dpkg-deb -f "$deb" Package)" = virxanel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "package section"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version-1"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libncursesw6 libsdl2-2.0-0 libgif7 libpng16-16 libc6; do
  case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib: $depends" ;; esac
done
dpkg-deb -x "$deb" "$work/unpacked"
[ -x "$work/unpacked/usr/games/virxanel" ] || fail "the packaged program is not executable"
sections="$(readelf -SW "$work/unpacked/usr/games/virxanel")"
! grep -qE '\.(symtab|debug_info|comment) ' <<<"$sections" || fail "the packaged program is not stripped:
$(grep -E '\.(symtab|debug_info|comment) ' <<<"$sections")"

# Debian's own checker, at its most demanding: no error and no warning.
command -v lintian >/dev/null || fail "lintian is not installed (make test installs it)"
lintian --pedantic --info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian finds fault with the package:
$(cat "$work/lintian.log")"

echo "install, manual page, uninstall and package: ok"
