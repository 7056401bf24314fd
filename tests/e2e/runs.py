"""Running the program as the fault and file tests need it: in a pane as a
process of its own (its pid and its standard error kept beside the pane's
files), or with no terminal at all and its output captured.

  pane = runs.start(terminal, [program, "--data-home"], cwd=run_dir)
  pid = runs.pid_of(pane)
  said = runs.stderr_of(pane)
  done = runs.without_terminal([program, "--replay", "x.vxr"], cwd=run_dir)
"""

import pathlib
import re
import shlex
import subprocess

from drivers.poll import Timeout, wait_until

# What the sanitizers print when they find a fault.
SANITIZER_MARKS = ("Sanitizer", "runtime error")


def start(terminal, words, cwd, name="main", width=80, height=25, env=None, before="", redirect="2> {stderr}"):
    """`words` (the program and its arguments) in a new pane `name`, run as
    the pane shell's child that execs it, so that its pid is the program's
    own: the pid in the pane's files/pid, its standard error in
    files/stderr. `before` is shell text run first in the same shell
    (`unset NAME;`, `trap '' USR1;`, a `mkfifo`); `redirect` the
    redirections of the program ({stderr} is the file of standard error)."""
    files = pathlib.Path(terminal.home) / name
    files.mkdir(parents=True, exist_ok=True)
    (files / "pid").unlink(missing_ok=True)
    line = "%s sh -c 'echo $$ > %s; exec \"$@\"' sh %s %s" % (
        before, shlex.quote(str(files / "pid")), shlex.join(str(word) for word in words),
        redirect.format(stderr=shlex.quote(str(files / "stderr"))))
    return terminal.run(line, cwd=cwd, name=name, width=width, height=height, env=env)


def pid_of(pane, limit=10.0):
    """The process id of the program that start() began in `pane`."""
    path = pane.files / "pid"
    text = wait_until(lambda: path.exists() and path.read_text().strip(), limit)
    if not text:
        raise Timeout("%s: the program did not start after %g s; the screen:\n%s" % (pane.name, limit, pane.screen()))
    return int(text)


def stderr_of(pane):
    """What the program said on standard error so far."""
    path = pane.files / "stderr"
    return path.read_text(errors="replace") if path.exists() else ""


def sanitizer_report(text):
    """The first line of a sanitizer's report in `text`, or None."""
    return next((line for line in text.splitlines() if any(mark in line for mark in SANITIZER_MARKS)), None)


def modes_restored(pane, limit=5.0):
    """Whether the terminal's modes after the program are those before it,
    once the pane's shell has written them down (just after the status)."""
    after = pane.files / "stty.after"
    if not wait_until(lambda: after.exists() and after.stat().st_size > 0, limit):
        raise Timeout("%s: the terminal's modes after the program were not written down" % pane.name)
    return pane.modes_restored()


def flowing(text):
    """`text` with each run of blanks and line ends as one space, as a
    message that wraps reads."""
    return re.sub(r"[ \n]+", " ", text)


def wait_shows_flowing(pane, text, limit=10.0):
    """The screen once it shows `text`, read as flowing text (a message
    that wraps at the pane's edge); Timeout, showing the screen, otherwise."""
    screen = wait_until(lambda: (lambda s: s if flowing(text) in flowing(s) else None)(pane.screen()), limit)
    if screen is None:
        raise Timeout("%s: no %r on the screen after %g s; it shows:\n%s" % (pane.name, text, limit, pane.screen()))
    return screen


def alive(pid):
    """Whether process `pid` still runs (a zombie has ended; whoever adopts
    it may take a while to reap it)."""
    try:
        stat = pathlib.Path("/proc/%d/stat" % pid).read_text()
    except (FileNotFoundError, ProcessLookupError):
        return False
    return stat.rsplit(")", 1)[1].split()[0] != "Z"


def without_terminal(words, cwd, timeout=60, env=None):
    """`words` run to the end with no terminal: standard input empty, standard
    output and error together in the result's .out, the status in .returncode."""
    done = subprocess.run([str(word) for word in words], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, env=env)
    done.out = done.stdout.decode(errors="replace").rstrip("\n")
    return done
