# What the browser tests share: the page built by `make web` (built here when
# it is missing, by one script at a time), and Debian's python, which has
# Debian's selenium and may not come first on PATH.
# Usage: source web_lib.sh BUILD_DIR; then $WEB is the page's folder.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
BUILD_DIR="$(cd "$1" && pwd)"
E2E_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO="$(cd "$E2E_HERE/../.." && pwd)"
TOP="$(dirname "$BUILD_DIR")"
WEB="$TOP/web"

if [ ! -s "$WEB/index.html" ] || [ ! -s "$WEB/virxanel.wasm" ] || [ ! -s "$WEB/sw.js" ]; then
  mkdir -p "$TOP"
  (
    flock 9
    if [ ! -s "$WEB/sw.js" ]; then make -C "$REPO" BUILD="$TOP" web >/dev/null; fi
  ) 9>"$TOP/.web-build.lock"
fi

web_python() { (cd "$E2E_HERE" && /usr/bin/python3 "$@"); }
