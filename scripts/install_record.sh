#!/usr/bin/env bash
# The record of what `make install` put where, and `make uninstall` from it.
#
#   install_record.sh add MANIFEST DESTDIR RECORD
#     CMake's install manifest lists the installed files without the DESTDIR
#     they went under; add them to RECORD with it, so that uninstalling later
#     removes the files that were really written, whatever DESTDIR is then.
#     Files of an earlier install (another PREFIX, say) stay in the record.
#   install_record.sh remove RECORD
#     Removes every file in RECORD (never a directory), then RECORD itself.
set -euo pipefail

die() { echo "$*" >&2; exit 1; }

add() {
  local manifest="$1" destdir="$2" record="$3" line
  [ -f "$manifest" ] || die "no install manifest at $manifest: nothing was installed"
  case "$destdir" in "" | /*) ;; *) die "DESTDIR must be an absolute path, not $destdir" ;; esac
  destdir="${destdir%/}"
  local merged
  merged="$(mktemp)"
  {
    [ -f "$record" ] && cat -- "$record"
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && printf '%s\n' "$destdir$line"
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
  # Keep the record while anything in it could not be removed, to try again.
  [ "$failed" -eq 0 ] || die "some files were not removed; the record stays at $record"
  rm -f -- "$record"
}

case "${1:-}" in
  add) [ $# -eq 4 ] || die "usage: $0 add MANIFEST DESTDIR RECORD"; add "$2" "$3" "$4" ;;
  remove) [ $# -eq 2 ] || die "usage: $0 remove RECORD"; remove "$2" ;;
  *) die "usage: $0 add MANIFEST DESTDIR RECORD | remove RECORD" ;;
esac
