"""The window when the system pulls the ground away: its X server killed
under it (at the title, in full screen, in play, at the name prompt, with no
audio device or one that never opens, after a SIGPIPE, with standard error
closed), and SIGTERM, SIGHUP or SIGINT in play and at the name prompt. Each
run is started from a terminal, as a player starts it, and must end within
a second with its status (1 for the lost display, 128 + n for signal n),
the terminal's modes as they were, HIGHSCOR as it was and no sanitizer
report. The time each end took is a figure, and the slowest of them is
printed after the run. Then the window machine's own checks of the X
server's small faults: a request refused, the window closed right after it
woke, round after round."""

# xdist: -n 9 --dist loadgroup

import os
import signal
import subprocess
import time

import pytest

import window_steps
from drivers.poll import wait_until
from drivers.sanitizer import sanitizer_report

# How long an end may take, in milliseconds; each is a figure, and the
# slowest of them is printed after the run.
LIMIT_MS = int(os.environ.get("FAULT_LIMIT_MS", "1000"))
SLOWEST = "window faults: the slowest end took %d ms"

# The stages a run is taken to before its end: the title (its pieces still
# falling, its tones sounding), play (a piece falling) or the name prompt
# after a scoring game given up. The ends: "display" kills the X server,
# "pipe-display" sends SIGPIPE first (which must change nothing: it is what
# a write to the socket of a server gone would raise), a signal's name sends
# that signal. Standard error goes to a file, or is closed (and then nothing
# the program opens may take its number). The longest runs come first, so
# that the workers (each taking the next case as it is free) share them out
# evenly.
RUNS = [
    # name              stage    full   end             standard error  the program's variables
    ("lost-name",       "name",  False, "display",      "file",   {}),
    ("term-name",       "name",  False, "TERM",         "file",   {}),
    ("hup-name-full",   "name",  True,  "HUP",          "file",   {}),
    ("int-name",        "name",  False, "INT",          "file",   {}),
    ("lost-play-full",  "play",  True,  "display",      "file",   {}),
    ("lost-silent",     "play",  False, "display",      "file",   {"SDL_AUDIODRIVER": "vx-no-such-driver"}),
    ("term-play",       "play",  False, "TERM",         "file",   {}),
    ("hup-play",        "play",  False, "HUP",          "file",   {}),
    ("int-play",        "play",  False, "INT",          "file",   {}),
    ("lost-title",      "title", False, "display",      "file",   {}),
    ("lost-title-full", "title", True,  "display",      "file",   {}),
    # An audio device whose opening never ends: a FIFO that nobody reads.
    ("lost-hung-device", "title", False, "display",     "file",   {"SDL_AUDIODRIVER": "disk",
                                                                   "SDL_DISKAUDIOFILE": "{fifo}"}),
    ("lost-after-pipe", "title", False, "pipe-display", "file",   {}),
    ("lost-no-stderr",  "title", False, "display",      "closed", {}),
]


@pytest.fixture(scope="module")
def screens(tool, tmp_path_factory):
    return window_steps.GameScreens(tool("render_screen_tool"), tmp_path_factory.mktemp("pictures"))


def reach(stage, window, screens):
    if stage == "title":
        time.sleep(1)
        return
    window.wait_shows(screens.instructions, 30)
    window_steps.answer_options(window)
    time.sleep(0.4)
    window.keys("Return")
    time.sleep(1)
    if stage == "name":
        window.keys("space")
        time.sleep(0.5)
        window.keys("Escape")
        window.wait_shows(screens.name_prompt, 15)


@pytest.mark.parametrize("name,stage,full,end,stderr,variables", RUNS, ids=[run[0] for run in RUNS])
def test_fault(program, display, terminal, screens, run_dir, tmp_path, figure,
               name, stage, full, end, stderr, variables):
    fifo = tmp_path / "tones.fifo"
    os.mkfifo(fifo)
    env = {"DISPLAY": display.name, "WAYLAND_DISPLAY": None, "SDL_AUDIODRIVER": "dummy",
           "LSAN_OPTIONS": display.leak_options}
    env.update({key: value.format(fifo=fifo) for key, value in variables.items()})
    pane = terminal.run([program, "--window"], cwd=run_dir, env=env,
                        stderr=terminal.OWN_FILE if stderr == "file" else terminal.CLOSED)
    pid = pane.program_pid()
    window = display.window(limit=15)
    reach(stage, window, screens)
    if full:
        window.focus()
        window.keys("F11")
        # With no window manager on the display the window keeps its
        # size, but the game has gone to full screen all the same.
        time.sleep(0.6)
    highscor = (run_dir / "HIGHSCOR").read_bytes()
    if stderr == "closed":
        assert os.readlink("/proc/%d/fd/2" % pid) == "/dev/null", "its descriptor 2 is not /dev/null"
    if end == "pipe-display":
        os.kill(pid, signal.SIGPIPE)
        time.sleep(0.3)
        assert pane.exit_status() is None, "SIGPIPE ended it with status %s" % pane.exit_status()
        end = "display"

    start = time.monotonic()
    if end == "display":
        want = 1
        display.lose()
    else:
        want = 128 + getattr(signal, "SIG" + end)
        os.kill(pid, getattr(signal, "SIG" + end))
    ended = wait_until(lambda: pane.exit_status() is not None, 2.0, 0.01)
    took = round((time.monotonic() - start) * 1000)
    assert ended, "still running 2 s after the %s (%s); the screen:\n%s" % (
        end, subprocess.run(["ps", "-o", "stat=,pcpu=", "-p", str(pid)], capture_output=True, text=True).stdout.strip()
        or "gone", pane.screen())
    figure("window faults: %s: the game ended in %d ms" % (name, took), largest=SLOWEST, value=took)
    assert took <= LIMIT_MS, "ended %d ms after the %s" % (took, end)
    said = pane.said()
    assert pane.exit_status() == want, "exit status %s, not %d: %s" % (pane.exit_status(), want, said)
    assert pane.modes_restored(), "the terminal's modes changed"
    assert (run_dir / "HIGHSCOR").read_bytes() == highscor, "HIGHSCOR changed"
    report = sanitizer_report(said)
    assert report is None, report
    if end == "display" and stderr == "file":
        # One line that says what happened, and nothing from the X library.
        assert len(said.splitlines()) == 1 and "lost its display %s" % display.name in said, \
            "standard error: %s" % said[:400]


def test_the_window_machines_x_fault_checks(build, display):
    window_steps.run_display_checks(build, display, "window_close_display_tests", limit=110)
