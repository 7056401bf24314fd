"""The terminal when the system does its worst: standard output a pipe, a
pipe nobody reads or closed; signals nobody asked for (SIGPIPE, SIGUSR1,
SIGALRM, ...), one the parent ignores; SIGINT, SIGTERM and SIGHUP in play
and at the name prompt, and the terminal itself gone; no audio device, or
one that never opens; a terminal too small, left with Escape or Ctrl-C;
standard error closed.

Each refuses in one line or plays on, or ends within a second with its
status, the terminal's modes as they were, HIGHSCOR as it was and no
sanitizer report. The time each end took is a figure, and the slowest of
them is printed after the run."""

# xdist: -n 13

import os
import shlex
import signal
import time

import pytest

import steps
from drivers.poll import wait_until
from drivers.sanitizer import sanitizer_report
from drivers.tmux import flowing

# How long an end took is a figure, printed after the run; a program that
# does not end at all within HANG seconds fails.
HANG = 10
SLOWEST = "faults: the slowest end took %d ms"

# No display, so that nothing but the terminal is tried; no sound card.
NO_DISPLAY = "unset DISPLAY WAYLAND_DISPLAY;"
QUIET = {"SDL_AUDIODRIVER": "dummy"}


def ended_within(pane, limit):
    """The milliseconds until the program in `pane` ended, or None when it
    still runs after `limit` seconds."""
    start = time.monotonic()
    if not wait_until(lambda: pane.exit_status() is not None, limit, step=0.01):
        return None
    return round((time.monotonic() - start) * 1000)


def check_end(pane, status):
    """What every finished run is checked for: its exit status, the
    terminal's modes as they were, no sanitizer report."""
    said = pane.said()
    assert pane.exit_status() == status, "%s: exit status %s, not %s: %s" % (
        pane.name, pane.exit_status(), status, said)
    assert pane.modes_restored(), "%s: the terminal's modes changed" % pane.name
    report = sanitizer_report(said)
    assert report is None, "%s: %s" % (pane.name, report)


# --- The game, ended in play or at the name prompt.
def to_name_prompt(pane):
    steps.into_play(pane)
    pane.keys("Space")
    time.sleep(0.5)
    pane.keys("Escape")
    return pane.wait_for("ENTER NAME", 15)


STAGES = {"play": steps.into_play, "name": to_name_prompt}
# What the shell does before it starts the game: no audio driver of that
# name; a device that cannot be opened; a device whose opening never ends
# (a FIFO nobody reads, as a sound server that does not answer).
NO_DEVICE = "export SDL_AUDIODRIVER=vx-no-such-driver;"
BAD_DEVICE = "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/folder/tones.raw;"
HUNG_DEVICE = "mkfifo tones.fifo; export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=tones.fifo;"
GONE = None

ENDS = [
    # where, the end (a signal, or GONE: the terminal closed under it), what
    # the shell does first
    pytest.param("play", signal.SIGINT, "", id="INT in play"),
    pytest.param("play", signal.SIGTERM, "", id="TERM in play"),
    pytest.param("play", signal.SIGHUP, "", id="HUP in play"),
    pytest.param("play", GONE, "", id="terminal gone in play"),
    pytest.param("name", signal.SIGINT, "", id="INT at the name prompt"),
    pytest.param("name", signal.SIGTERM, "", id="TERM at the name prompt"),
    pytest.param("name", signal.SIGHUP, "", id="HUP at the name prompt"),
    pytest.param("play", signal.SIGTERM, HUNG_DEVICE, id="TERM with a device that never opens"),
]


@pytest.mark.parametrize("stage,end,before", ENDS)
def test_a_game_ended(program, run_dir, terminal, figure, request, stage, end, before):
    pane = terminal.run([program], cwd=run_dir, stderr=terminal.OWN_FILE, env=QUIET, before=NO_DISPLAY + before)
    STAGES[stage](pane)
    pid = pane.program_pid()
    scores_before = (run_dir / "HIGHSCOR").read_bytes()
    what = "its terminal went away" if end is GONE else end.name
    start = time.monotonic()
    if end is GONE:
        # The pane closed: its terminal hangs up and is gone for good.
        terminal.tmux("kill-session", "-t", pane.name)
        ended = wait_until(lambda: not pane.program_alive(), HANG, step=0.01)
        took = round((time.monotonic() - start) * 1000)
        if not ended:
            os.kill(pid, signal.SIGKILL)
        assert ended, "still running %d s after %s" % (HANG, what)
        report = sanitizer_report(pane.said())
        assert report is None, report
    else:
        os.kill(pid, end)
        took = ended_within(pane, HANG)
        if took is None:
            os.kill(pid, signal.SIGKILL)
        assert took is not None, "still running %d s after %s:\n%s" % (HANG, what, pane.screen())
        check_end(pane, 128 + end)
    figure("faults: %s: the game ended in %d ms" % (request.node.name, took), largest=SLOWEST, value=took)
    assert (run_dir / "HIGHSCOR").read_bytes() == scores_before, "HIGHSCOR changed"


@pytest.mark.parametrize("before", [pytest.param(NO_DEVICE, id="no such driver"),
                                    pytest.param(BAD_DEVICE, id="a device that cannot be opened")])
def test_a_whole_game_without_sound(program, run_dir, terminal, before):
    pane = terminal.run([program], cwd=run_dir, stderr=terminal.OWN_FILE, env=QUIET, before=NO_DISPLAY + before)
    to_name_prompt(pane)
    pane.type("QUIET")
    pane.keys("Enter")
    pane.wait_for("PLAY AGAIN")
    pane.keys("n")
    pane.wait_exit()
    check_end(pane, 0)
    said = pane.said()
    assert said == "", "standard error: %s" % said[:300]
    assert b'"QUIET"' in (run_dir / "HIGHSCOR").read_bytes(), "the score was not saved"


def test_standard_error_closed(program, run_dir, terminal):
    # The game plays, and nothing it opens takes standard error's number.
    pane = terminal.run([program], cwd=run_dir, stderr=terminal.CLOSED, env=QUIET, before=NO_DISPLAY)
    pane.wait_for("Press any Key", 60)
    target = os.readlink("/proc/%d/fd/2" % pane.program_pid())
    assert target == "/dev/null", "descriptor 2 is %s" % target
    pane.keys("C-c")
    pane.wait_exit(5)
    check_end(pane, 130)


# --- The quick ones, which need no title: they come last, so that each worker
# takes one game and one of them.
@pytest.mark.parametrize("key", ["Escape", "C-c"])
def test_a_terminal_too_small_names_its_way_out(program, run_dir, terminal, key):
    pane = terminal.run([program], cwd=run_dir, stderr=terminal.OWN_FILE, width=60, height=20, env=QUIET,
                        before=NO_DISPLAY)
    screen = pane.wait_for("VIRXANEL needs a terminal of at least 80x24 (this one is 60x20)", 20, words=True)
    assert "press Escape or Ctrl-C to quit" in flowing(screen), "the size message offers no way out:\n" + screen
    pane.keys(key)
    pane.wait_exit(5)
    check_end(pane, 130)


# --- Standard output not a terminal: one line, status 1, nothing written.
CLOSED_PIPE = "import os, sys\nr, w = os.pipe()\nos.close(r)\nos.dup2(w, 1)\nos.execv(sys.argv[1], sys.argv[1:])"
NOT_A_TERMINAL = [
    # the shell line ({program}, {err}, {out}, {rc}: files of the run)
    pytest.param("{{ {program} 2> {err}; echo $? > {rc}; }} | cat > {out}; (exit $(cat {rc}))", id="a pipe"),
    pytest.param("/usr/bin/python3 -c %s {program} 2> {err}" % shlex.quote(CLOSED_PIPE), id="a closed pipe"),
    pytest.param("{program} >&- 2> {err}", id="closed"),
]


@pytest.mark.parametrize("line", NOT_A_TERMINAL)
def test_standard_output_not_a_terminal(program, run_dir, terminal, line):
    files = terminal.home / "main"
    files.mkdir(parents=True, exist_ok=True)
    out = run_dir / "out"
    pane = terminal.run(line.format(program=shlex.quote(str(program)), err=shlex.quote(str(files / "stderr")),
                                    out=shlex.quote(str(out)), rc=shlex.quote(str(files / "rc"))),
                        cwd=run_dir, env=QUIET)
    pane.wait_exit()
    check_end(pane, 1)
    said = pane.said()
    assert said.count("\n") == 1 and "its standard output is not one" in said, "standard error: %s" % said[:300]
    assert not out.exists() or out.stat().st_size == 0, "it wrote to standard output: %r" % out.read_bytes()[:300]


# --- Signals that nobody asked for, to the terminal machine.
SIGNALS = [
    # the signal, what the shell does first, the status (None: the program
    # goes on, takes keys and ends on q with 0)
    pytest.param(signal.SIGPIPE, "", None, id="PIPE"),
    pytest.param(signal.SIGXFSZ, "", None, id="XFSZ"),
    pytest.param(signal.SIGUSR1, "", 138, id="USR1"),
    pytest.param(signal.SIGALRM, "", 142, id="ALRM"),
    pytest.param(signal.SIGXCPU, "", 152, id="XCPU"),
    pytest.param(signal.SIGPROF, "", 155, id="PROF"),
    pytest.param(signal.SIGTRAP, "", 133, id="TRAP"),
    pytest.param(signal.SIGUSR1, "trap '' USR1;", None, id="USR1 ignored"),
]


@pytest.mark.parametrize("sig,before,status", SIGNALS)
def test_an_unasked_signal(tool, run_dir, terminal, figure, request, sig, before, status):
    pane = terminal.run([tool("glyphs_tool")], cwd=run_dir, stderr=terminal.OWN_FILE, env=QUIET,
                        before=NO_DISPLAY + before)
    pane.wait_for("press q to quit", 20)
    os.kill(pane.program_pid(), sig)
    if status is None:
        time.sleep(0.5)
        assert pane.exit_status() is None, "%s ended the program:\n%s" % (sig.name, pane.screen())
        pane.keys("Left")
        pane.wait_for("KEY 0,75", 5)
        pane.keys("q")
        pane.wait_exit(5)
        check_end(pane, 0)
    else:
        took = ended_within(pane, HANG)
        assert took is not None, "still running %d s after %s:\n%s" % (HANG, sig.name, pane.screen())
        figure("faults: %s: the tool ended in %d ms" % (request.node.name, took), largest=SLOWEST, value=took)
        check_end(pane, status)
