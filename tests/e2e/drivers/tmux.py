"""The terminal outlet: programs in panes of a private tmux server, typed at
with send-keys and read back with capture-pane, as a player in a terminal
sees them.

  term = Terminal(folder)                  # the server's socket and files live in `folder`
  pane = term.run([program], cwd=run_dir)  # an 80x25 pane running the command
  pane.wait_for("Press any Key")           # the screen as text once it shows that
  pane.keys("1", "Enter")
  status = pane.wait_exit()
"""

import os
import pathlib
import shlex
import subprocess
import time

from drivers.poll import Timeout, wait_until

# Set before the first pane starts, so that no program sees the pane shrink
# for a status line or an Escape held back.
TMUX_CONF = "set -g status off\nset -g escape-time 0\n"

# What a player's terminal is: 256 colours, UTF-8.
PLAYER_ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class Terminal:
    """A private tmux server; each run() is a session of it."""

    def __init__(self, home):
        self.home = pathlib.Path(home)
        self.home.mkdir(parents=True, exist_ok=True)
        (self.home / "tmux.conf").write_text(TMUX_CONF)
        self.serial = 0
        self.socket = self.home / "tmux.0"

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", str(self.socket), "-f", str(self.home / "tmux.conf"), *args],
                              check=check, capture_output=True, text=True)

    def run(self, command, cwd, name="main", width=80, height=25, env=None):
        """Starts `command` (a list of words, or a shell line) in a new pane
        of `width` x `height`, in the folder `cwd`, with the player's
        environment and `env` on top. Its exit status and the terminal modes
        before and after it are kept for wait_exit() and modes_restored()."""
        line = command if isinstance(command, str) else shlex.join(str(word) for word in command)
        files = self.home / name
        files.mkdir(exist_ok=True)
        for stale in ("status", "stty.before", "stty.after"):
            (files / stale).unlink(missing_ok=True)
        settings = dict(PLAYER_ENV, **(env or {}))
        exports = " ".join("export %s=%s;" % (key, shlex.quote(value)) for key, value in settings.items())
        script = ("%s cd %s; stty -g > %s; %s; echo $? > %s; stty -g > %s; sleep 600" % (
            exports, shlex.quote(str(cwd)), shlex.quote(str(files / "stty.before")), line,
            shlex.quote(str(files / "status")), shlex.quote(str(files / "stty.after"))))
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", name, script)
        return Pane(self, name, files)

    def restart(self):
        """Ends every program and the server, so that the next run() starts
        afresh. A killed server still winds down after kill-server returns,
        and a client that reached its socket then would be told "server
        exited unexpectedly": the next server listens on a socket of its own."""
        self.tmux("kill-server", check=False)
        self.serial += 1
        self.socket = self.home / ("tmux.%d" % self.serial)

    def stop(self):
        self.tmux("kill-server", check=False)


class Pane:
    """One program in a pane: its keys in, its screen out."""

    def __init__(self, terminal, name, files):
        self.terminal = terminal
        self.name = name
        self.files = files

    def keys(self, *keys):
        """Keys as send-keys names them: "Enter", "Escape", "Left", "Space", "a"."""
        self.terminal.tmux("send-keys", "-t", self.name, *keys)

    def type(self, text):
        """`text` typed as it stands, each character a key."""
        self.terminal.tmux("send-keys", "-t", self.name, "-l", text)

    def screen(self):
        """The pane's text, a line a row, blanks at the ends of rows kept."""
        return self.terminal.tmux("capture-pane", "-p", "-t", self.name).stdout

    def screen_colours(self):
        """The pane's text with its colours as escape sequences."""
        return self.terminal.tmux("capture-pane", "-p", "-e", "-t", self.name).stdout

    def rows(self):
        """The rows on view, trailing blanks taken off."""
        return [row.rstrip() for row in self.screen().split("\n")]

    def shows(self, text):
        return text in self.screen()

    def wait_for(self, text, limit=10.0):
        """The screen once it shows `text`; Timeout, showing the screen, when
        it has not after `limit` seconds."""
        screen = wait_until(lambda: (lambda s: s if text in s else None)(self.screen()), limit)
        if screen is None:
            raise Timeout("%s: no %r on the screen after %g s; it shows:\n%s" % (
                self.name, text, limit, self.screen()))
        return screen

    def wait_drawn(self, text, limit=10.0):
        """The screen once it shows `text` and then stays the same for a
        moment (the rest of a frame that tmux has only partly drawn has come)."""
        self.wait_for(text, limit)
        before = self.screen_colours()
        for _ in range(40):
            time.sleep(0.05)
            now = self.screen_colours()
            if now == before:
                return self.screen()
            before = now
        raise Timeout("%s: the screen did not settle after showing %r:\n%s" % (self.name, text, self.screen()))

    def exit_status(self):
        """The program's exit status, or None while it runs."""
        try:
            text = (self.files / "status").read_text().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else None

    def wait_exit(self, limit=10.0):
        """The program's exit status once it has ended; Timeout, showing the
        screen, when it still runs after `limit` seconds."""
        status = wait_until(lambda: self.exit_status() is not None, limit)
        if not status:
            raise Timeout("%s: the program still runs after %g s; the screen:\n%s" % (
                self.name, limit, self.screen()))
        return self.exit_status()

    def modes_restored(self):
        """Whether the terminal's modes after the program are those before it."""
        before = (self.files / "stty.before").read_text()
        after = (self.files / "stty.after").read_text()
        return before == after

    def pid(self):
        """The process id of the shell that runs the program in the pane."""
        return int(self.terminal.tmux("display-message", "-p", "-t", self.name, "#{pane_pid}").stdout.strip())
