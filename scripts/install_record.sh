#!/usr/bin/env bash
# The record of what `make install` put where, and `make uninstall` from it.
#
#   install_record.sh before ROOT LIST
#     Before installing under ROOT (DESTDIR and PREFIX): writes to LIST the
#     folders that stand there already, so that `add` can tell which ones the
#     install makes.
#   install_record.sh add MANIFEST DESTDIR RECORD [LIST]
#     CMake's install manifest lists the installed files without the DESTDIR
#     they went under; add them to RECORD with it, so that uninstalling later
#     removes the files that were really written, whatever DESTDIR is then.
#     With LIST, the folders the install made (those above an installed file
#     that LIST does not hold) are recorded too, each with a trailing slash.
#     Files of an earlier install (another PREFIX, say) stay in the record.
#   install_record.sh remove RECORD
#     Removes every file in RECORD, then each folder in it that is empty by
#     then (deepest first; a folder that holds anything else stays), then
#     RECORD itself.
set -euo pipefail

die() { echo "$*" >&2; exit 1; }

before() {
  local root="${1%/}" list="$2" up
  case "$root" in /*) ;; *) die "the install root must be an absolute path, not $root" ;; esac
  {
    up="$root"
    while [ -n "$up" ]; do
      if [ -d "$up" ]; then printf '%s\n' "$up"; fi
      up="${up%/*}"
    done
    if [ -d "$root" ]; then find "$root" -type d; fi
  } >"$list"
}

add() {
  local manifest="$1" destdir="$2" record="$3" list="${4:-}" line dir
  [ -f "$manifest" ] || die "no install manifest at $manifest: nothing was installed"
  case "$destdir" in "" | /*) ;; *) die "DESTDIR must be an absolute path, not $destdir" ;; esac
  [ -z "$list" ] || [ -f "$list" ] || die "no list of the folders before the install at $list"
  destdir="${destdir%/}"
  local merged
  merged="$(mktemp)"
  {
    [ -f "$record" ] && cat -- "$record"
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] || continue
      printf '%s\n' "$destdir$line"
      # The folders above it that were not there before the install.
      [ -n "$list" ] || continue
      dir="$destdir$line"
      dir="${dir%/*}"
      while [ -n "$dir" ] && ! grep -qxF -- "$dir" "$list"; do
        printf '%s/\n' "$dir"
        dir="${dir%/*}"
      done
    done <"$manifest"
  } | awk '!seen[$0]++' >"$merged"
  mv -f -- "$merged" "$record"
  chmod 644 -- "$record"
}

remove() {
  local record="$1" path failed=0
  [ -f "$record" ] || die "nothing to uninstall: no record of an install at $record"
  while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    case "$path" in */) continue ;; esac  # the folders, once their files are gone
    case "$path" in
      /*) ;;
      *) echo "skipped (not an absolute path): $path" >&2; failed=1; continue ;;
    esac
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      echo "skipped (a directory now): $path" >&2
      failed=1
    elif [ -e "$path" ] || [ -L "$path" ]; then
      if rm -f -- "$path"; then echo "removed $path"; else failed=1; fi
    else
      echo "already gone: $path"
    fi
  done <"$record"
  # The folders the install made, deepest first, each only when empty now.
  while IFS= read -r path; do
    path="${path%/}"
    case "$path" in /?*) ;; *) continue ;; esac
    if [ -d "$path" ] && [ ! -L "$path" ] && rmdir -- "$path" 2>/dev/null; then
      echo "removed folder $path"
    fi
  done < <(grep '/$' "$record" | awk '{ print gsub("/", "/") "\t" $0 }' | sort -rn | cut -f2-)
  # Keep the record while anything in it could not be removed, to try again.
  [ "$failed" -eq 0 ] || die "some files were not removed; the record stays at $record"
  rm -f -- "$record"
}

case "${1:-}" in
  before) [ $# -eq 3 ] || die "usage: $0 before ROOT LIST"; before "$2" "$3" ;;
  add) [ $# -eq 4 ] || [ $# -eq 5 ] || die "usage: $0 add MANIFEST DESTDIR RECORD [LIST]"; add "$2" "$3" "$4" "${5:-}" ;;
  remove) [ $# -eq 2 ] || die "usage: $0 remove RECORD"; remove "$2" ;;
  *) die "usage: $0 before ROOT LIST | add MANIFEST DESTDIR RECORD [LIST] | remove RECORD" ;;
esac
