# Shared helpers of the end-to-end tests: a private tmux server per test,
# an 80x25 pane, typing and reading the screen.
# Usage: source lib.sh; e2e_start NAME [WIDTH HEIGHT]; e2e_run CMD...; e2e_wait TEXT; ...

set -euo pipefail

e2e_start() {
  E2E_NAME="vx-$1-$$"
  E2E_W="${2:-80}"
  E2E_H="${3:-25}"
  E2E_DIR="$(mktemp -d)"
  export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
  trap e2e_stop EXIT
}

e2e_tmux() { tmux -L "$E2E_NAME" -f /dev/null "$@"; }

# Start a command in a new pane of the private server; its exit status is
# written to $E2E_DIR/status and the terminal modes before and after it to
# $E2E_DIR/stty.before and stty.after.
e2e_run() {
  local cmd="$*"
  e2e_tmux new-session -d -x "$E2E_W" -y "$E2E_H" -s main \
    "cd '$E2E_DIR'; stty -g > stty.before; $cmd; echo \$? > status; stty -g > stty.after; sleep 600"
  e2e_tmux set-option -g escape-time 0 >/dev/null
  e2e_tmux set-option -g status off >/dev/null
}

# End the program and the server of the last e2e_run, so that the next
# e2e_run starts afresh (the same folder, its status and stty files cleared).
e2e_reset() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -f "$E2E_DIR/status" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
}

# Wait until FILE exists and is not empty (default 10 s).
e2e_wait_file() {
  local file="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$file" ]; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for $file" >&2
  return 1
}

e2e_keys() { e2e_tmux send-keys -t main "$@"; }
e2e_screen() { e2e_tmux capture-pane -p -t main; }
e2e_screen_colors() { e2e_tmux capture-pane -p -e -t main; }

# Wait until the pane shows TEXT (default 10 s).
e2e_wait() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  e2e_screen >&2
  return 1
}

# Wait until the program in the pane has exited; echo its status.
e2e_wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_DIR/status" ]; then cat "$E2E_DIR/status"; return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for the program to exit" >&2
  e2e_screen >&2
  return 1
}

e2e_fail() { echo "FAIL: $*" >&2; e2e_screen >&2 || true; exit 1; }

e2e_stop() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
