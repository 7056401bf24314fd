"""The terminal outlet: programs in panes of a private tmux server, typed at
with send-keys and read back with capture-pane, as a player in a terminal
sees them.

  term = Terminal(folder)                  # the server's socket and files live in `folder`
  pane = term.run([program], cwd=run_dir)  # an 80x25 pane running the command
  pane.wait_for("Press any Key")           # the screen as text once it shows that
  pane.keys("1", "Enter")
  status = pane.wait_exit()

A command given as a list of words runs as the pane's program itself (its
process id in pane.program_pid(), for signals); a shell line runs as it
stands (a shell with job control, a limit set by ulimit first). Standard
error stays on the terminal, or goes to a file (read back with pane.said()),
or is closed:

  pane = term.run([program], cwd=run_dir, stderr=term.OWN_FILE, before="unset DISPLAY;")
  os.kill(pane.program_pid(), signal.SIGTERM)
  assert pane.wait_exit() == 143 and pane.modes_restored() and pane.said() == ""
"""

import os
import pathlib
import shlex
import signal as signals
import subprocess
import time

from drivers.poll import Timeout, wait_until

# Set before the first pane starts, so that no program sees the pane shrink
# for a status line or an Escape held back.
TMUX_CONF = "set -g status off\nset -g escape-time 0\n"

# What a player's terminal is: 256 colours, UTF-8. TERM names the terminal
# that tmux is (its default-terminal), as it does in a pane of its own: keys
# such as Home come as that terminal sends them, which another TERM's
# description would not know.
PLAYER_ENV = {"TERM": "tmux-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def flowing(text):
    """`text` with each run of blanks and line ends as one space, as a
    message that wraps reads."""
    return " ".join(text.split())


class Terminal:
    """A private tmux server; each run() is a session of it."""

    # What run() takes for `stderr` besides a file: a file of the pane's own
    # (files/stderr), or standard error closed.
    OWN_FILE = "the pane's own file"
    CLOSED = "closed"

    def __init__(self, home):
        self.home = pathlib.Path(home)
        self.home.mkdir(parents=True, exist_ok=True)
        (self.home / "tmux.conf").write_text(TMUX_CONF)
        self.serial = 0
        self.socket = self.home / "tmux.0"

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", str(self.socket), "-f", str(self.home / "tmux.conf"), *args],
                              check=check, capture_output=True, text=True)

    def run(self, command, cwd, name="main", width=80, height=25, env=None, stderr=None, before=""):
        """Starts `command` (a list of words, or a shell line) in a new pane
        of `width` x `height`, in the folder `cwd`, with the player's
        environment and `env` on top (a value of None takes the variable
        away). `before` is shell text run first in the same shell (`unset
        NAME;`, `trap '' USR1;`, a `mkfifo`). Its standard error goes to
        the file `stderr` when one is named (relative to `cwd`), to the
        pane's own file for OWN_FILE, nowhere for CLOSED. Its exit status
        and the terminal modes before and after it are kept for wait_exit()
        and modes_restored()."""
        files = self.home / name
        files.mkdir(exist_ok=True)
        for stale in ("status", "stty.before", "stty.after", "pid", "stderr"):
            (files / stale).unlink(missing_ok=True)
        if isinstance(command, str):
            line = command
        else:
            # The program replaces a shell that wrote down its process id.
            line = shlex.join(["sh", "-c", 'echo $$ > "$0"; exec "$@"', str(files / "pid"),
                               *(str(word) for word in command)])
        said = files / "stderr"
        if stderr == self.CLOSED:
            line += " 2>&-"
        elif stderr is not None:
            said = said if stderr == self.OWN_FILE else pathlib.Path(cwd) / stderr
            line = "%s 2> %s" % (line, shlex.quote(str(said)))
        line = ("%s %s" % (before, line)).strip()
        settings = dict(PLAYER_ENV, **(env or {}))
        exports = " ".join("export %s=%s;" % (key, shlex.quote(value)) if value is not None else "unset %s;" % key
                           for key, value in settings.items())
        # The modes after the program are written down before its status, so
        # that they are there as soon as the status is.
        script = ("%s cd %s; stty -g > %s; %s; vx_status=$?; stty -g > %s; echo $vx_status > %s; sleep 600" % (
            exports, shlex.quote(str(cwd)), shlex.quote(str(files / "stty.before")), line,
            shlex.quote(str(files / "stty.after")), shlex.quote(str(files / "status"))))
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", name, script)
        return Pane(self, name, files, said)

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

    def __init__(self, terminal, name, files, said):
        self.terminal = terminal
        self.name = name
        self.files = files
        self.said_file = said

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

    def title(self):
        """The pane's title, as the program in it set it (tmux's #{pane_title})."""
        return self.terminal.tmux("display-message", "-p", "-t", self.name, "#{pane_title}").stdout.rstrip("\n")

    def wait_until(self, test, what, limit=10.0):
        """The screen once test(screen) is true; Timeout, naming `what` (what
        was waited for) and showing the screen, when it is not after `limit`
        seconds."""
        screen = wait_until(lambda: (lambda s: s if test(s) else None)(self.screen()), limit)
        if screen is None:
            raise Timeout("%s: waited %g s for %s; the screen:\n%s" % (self.name, limit, what, self.screen()))
        return screen

    def wait_for(self, text, limit=10.0, words=False):
        """The screen once it shows `text`; Timeout, showing the screen, when
        it has not after `limit` seconds. With `words`, runs of blanks and
        line ends count as one space (a text that wraps in a narrow pane)."""
        if words:
            return self.wait_until(lambda s: flowing(text) in flowing(s), "%r on the screen" % text, limit)
        return self.wait_until(lambda s: text in s, "%r on the screen" % text, limit)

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

    def modes(self):
        """The terminal's modes (stty -g) before and after the program, once
        it has ended (the pane's shell writes them down as it ends, before
        its status)."""
        after_file = self.files / "stty.after"
        if not wait_until(lambda: after_file.exists() and after_file.stat().st_size > 0, 5):
            raise Timeout("%s: the terminal's modes after the program were never read" % self.name)
        return ((self.files / "stty.before").read_text().strip(), after_file.read_text().strip())

    def modes_restored(self):
        """Whether the terminal's modes after the program are those before it."""
        before, after = self.modes()
        return before == after

    def pid(self):
        """The process id of the shell that runs the program in the pane."""
        return int(self.terminal.tmux("display-message", "-p", "-t", self.name, "#{pane_pid}").stdout.strip())

    def program_pid(self, limit=10.0):
        """The process id of the program that run() started from a list of
        words (it writes it down as it starts)."""
        file = self.files / "pid"
        if not wait_until(lambda: file.is_file() and file.read_text().strip(), limit):
            raise Timeout("%s: the program did not write its process id in %g s; the screen:\n%s" % (
                self.name, limit, self.screen()))
        return int(file.read_text())

    def program_alive(self):
        """Whether the program that run() started from a list of words still
        runs (a zombie has ended; whoever adopts it may take a while to reap
        it)."""
        try:
            stat = pathlib.Path("/proc/%d/stat" % self.program_pid()).read_text()
        except (FileNotFoundError, ProcessLookupError):
            return False
        return stat.rsplit(")", 1)[1].split()[0] != "Z"

    def said(self):
        """What the program said on standard error so far: the file that
        run() sent it to, else the pane's own file (files/stderr), where a
        shell line may send it itself."""
        return self.said_file.read_text(errors="replace") if self.said_file.exists() else ""

    def signal(self, number=signals.SIGTERM):
        """Sends the signal to the program."""
        os.kill(self.program_pid(), number)

    def resize(self, width, height):
        """The pane's window made `width` x `height`, as a player drags a terminal."""
        self.terminal.tmux("resize-window", "-t", self.name, "-x", str(width), "-y", str(height))

    def cursor(self):
        """The cursor: (shown, column, row), 0-based."""
        flag, x, y = self.terminal.tmux("display-message", "-p", "-t", self.name,
                                        "#{cursor_flag} #{cursor_x} #{cursor_y}").stdout.split()
        return (flag == "1", int(x), int(y))

    def wait_cursor(self, want, what, limit=5.0):
        """Waits until the cursor is `want`: (True, column, row), or (False,)
        for a hidden cursor anywhere. Timeout naming `what` when it is not."""
        got = wait_until(lambda: (lambda c: c if c[:len(want)] == tuple(want) else None)(self.cursor()), limit)
        if got is None:
            raise Timeout("%s: %s: the cursor is %s, not %s; the screen:\n%s" % (
                self.name, what, self.cursor(), tuple(want), self.screen()))
        return got
