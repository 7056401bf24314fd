"""A replay that has come to its end rests on its last screen until a key,
and says so beside the screen, never on it: in the terminal's title (tmux's
pane title), in the window's title; at its own pace and faster. The key
ends it with status 0, and the terminal gets its own title back. A replay
stopped before its end never touches the title."""

# xdist: -n 6

import shlex

import pytest

import recordings
from conftest import REPO
from drivers.poll import Timeout, wait_until
from drivers.xvfb import Expected

RECORDING = REPO / "tests" / "replays" / "high_score_name.vxr"
ENDED = "VIRXANEL: the recorded game has ended; press any key to leave"
SHELLS_TITLE = "the shell title"


class InTerminal:
    """The replay in a tmux pane whose shell set a title of its own first."""

    def __init__(self, request, args, folder):
        line = "printf '\\033]2;%s\\007'; %s 2> err.txt" % (SHELLS_TITLE, shlex.join(args))
        self.pane = request.getfixturevalue("terminal").run(line, cwd=folder)
        self.err = folder / "err.txt"
        # Under way: the title sequence draws.
        self.pane.wait_until(lambda screen: screen.strip(), "the replay's first screen", 30)

    def title(self):
        return self.pane.title()

    def key(self):
        self.pane.keys("q")

    def running(self):
        return self.pane.exit_status() is None

    def wait_exit(self):
        return self.pane.wait_exit()

    def said(self):
        return self.err.read_text()

    def shows_the_end(self, picture, rows):
        """Waits until the pane shows the screen the replay ends on, row for row."""
        recordings.wait_rows(self.pane, rows, "the replay at its rest", 5)


class InWindow:
    """The replay in a window on a private X display."""

    def __init__(self, request, args, folder):
        display = request.getfixturevalue("display")
        self.program = display.start(args + ["--window"], cwd=folder)
        self.window = display.window(self.program)

    def title(self):
        return self.window.title()

    def key(self):
        self.window.focus()
        self.window.keys("q")

    def running(self):
        return self.program.exit_status() is None

    def wait_exit(self):
        return self.program.wait_exit()

    def said(self):
        return self.program.output()

    def shows_the_end(self, picture, rows):
        """Waits until the window shows the screen the replay ends on, pixel for pixel."""
        self.window.wait_shows(Expected("the screen the replay rests on", picture, 1, 1, 25, 80, 2), 5)


CASES = [
    # where, --speed (None: its own pace), stopped by a key before its end
    pytest.param(InTerminal, None, False, id="terminal, own pace"),
    pytest.param(InTerminal, 8, False, id="terminal, 8 times as fast"),
    pytest.param(InTerminal, None, True, id="terminal, stopped half way"),
    pytest.param(InWindow, None, False, id="window, own pace"),
    pytest.param(InWindow, 4, False, id="window, 4 times as fast"),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("where,speed,stopped", CASES)
def test_a_replay_at_its_end_says_so_beside_the_screen(request, program, tool, run_dir, tmp_path, where, speed,
                                                        stopped):
    limit = recordings.length_s(RECORDING) / (speed or 1) + 30
    # The screen it rests on, as the in-memory console replays it.
    end_picture, end_rows = recordings.replayed_end(tool("render_screen_tool"), RECORDING, tmp_path)
    args = [str(program), "--replay", str(RECORDING)] + (["--speed", str(speed)] if speed else [])
    replay = where(request, args, run_dir)
    before = replay.title()
    assert before != ENDED, "the title says the game has ended at its start"
    if not stopped:
        if not wait_until(lambda: replay.title() == ENDED, limit, 0.2):
            raise Timeout("the title never said the game had ended in %g s: it is %r" % (limit, replay.title()))
        assert replay.running(), "the replay ended by itself at its rest: %s" % replay.said()
        # The title beside the screen, and the screen as it was.
        replay.shows_the_end(end_picture, end_rows)
    replay.key()
    status = replay.wait_exit()
    assert status == 0, "the key ended the replay with status %s: %s" % (status, replay.said())
    assert replay.said() == "", "the replay said %r" % replay.said()
    if where is InTerminal:
        assert wait_until(lambda: replay.title() == SHELLS_TITLE, 5), \
            "the terminal's title after the replay is %r, not its own %r" % (replay.title(), SHELLS_TITLE)
        if stopped:
            assert before == SHELLS_TITLE, "a replay under way changed the terminal's title to %r" % before


@pytest.mark.timeout(60)
def test_stopped_at_its_rest_the_shell_has_its_title_and_fg_brings_ours_back(program, run_dir, terminal):
    # Under a shell with job control, as a player runs it: Ctrl-Z gives the
    # shell its title while the replay is stopped, fg shows ours again, and
    # the key that ends the replay gives the shell its own for good (once,
    # however often the game was stopped and resumed).
    pane = terminal.run("PS1='sh> ' bash --norc --noprofile -i", cwd=run_dir)
    pane.wait_for("sh>")
    pane.type("printf '\\033]2;%s\\007'; %s --speed 8 2> err.txt" % (SHELLS_TITLE, shlex.join(
        [str(program), "--replay", str(RECORDING)])))
    pane.keys("Enter")
    if not wait_until(lambda: pane.title() == ENDED, 30, 0.2):
        raise Timeout("the title never said the game had ended: it is %r; the screen:\n%s" % (
            pane.title(), pane.screen()))
    for round in (1, 2):
        pane.keys("C-z")
        pane.wait_for("Stopped", 5)
        assert wait_until(lambda: pane.title() == SHELLS_TITLE, 5), \
            "stopped (%d), the shell's title is %r" % (round, pane.title())
        pane.type("fg")
        pane.keys("Enter")
        assert wait_until(lambda: pane.title() == ENDED, 5), "after fg (%d) the title is %r" % (round, pane.title())
    pane.keys("q")
    pane.wait_for("sh>", 5)
    assert wait_until(lambda: pane.title() == SHELLS_TITLE, 5), \
        "after the replay the shell's title is %r, not its own" % pane.title()
    assert (run_dir / "err.txt").read_text() == "", "the replay said %r" % (run_dir / "err.txt").read_text()
