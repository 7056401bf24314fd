"""The same game on both native machines: a game recorded in the window
replays in the terminal, and one recorded in the terminal replays in the
window, each at its own pace and faster (--speed), and every one of them
ends on the screen the recorded game ended on. That screen is the one the
recording replays to on the in-memory console (render_screen_tool): as the
renderer draws it for the window, pixel for pixel, and as the terminal
shows its characters."""

# xdist: -n 2 --dist loadgroup

import time
from dataclasses import dataclass

import pytest

import recordings
import window_steps
from drivers.tmux import Terminal
from drivers.xvfb import Display

WINDOW_MOVES = ["Left", "Up", "space", "Right", "Right", "space", "Up", "Left", "space"]
TERMINAL_MOVES = ["Right", "Up", "Space", "Left", "Left", "Space", "Up", "Up", "Space"]


@dataclass
class Recorded:
    """A recorded game and the screen it ended on: as the window must show
    it (Expected) and as the terminal does (rows)."""
    path: object
    picture: object
    rows: list


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    return tmp_path_factory.mktemp("cross")


@pytest.fixture(scope="module")
def display(folder):
    screen = Display(folder / "display")
    yield screen
    screen.stop()


@pytest.fixture(scope="module")
def screens(tool, folder):
    (folder / "pictures").mkdir()
    return window_steps.GameScreens(tool("render_screen_tool"), folder / "pictures")


@pytest.fixture(scope="module")
def window_game(program, tool, display, screens, folder):
    """A game recorded in the window: moves and drops, Escape, a name."""
    run = folder / "window"
    run.mkdir()
    recording = folder / "window.vxr"
    game = display.start([program, "--window", "--record", recording], cwd=run)
    window = display.window(game)
    window_steps.into_play(window, screens)
    time.sleep(1)
    for key in WINDOW_MOVES:
        window.keys(key)
        time.sleep(0.4)
    window.keys("Escape")
    time.sleep(3)
    window.type("WIN")
    window.keys("Return")
    time.sleep(1)
    picture, rows = recordings.replayed_end(tool("render_screen_tool"), recording, folder)
    assert any("PLAY AGAIN (Y/N)" in row for row in rows), \
        "the window's recording does not reach PLAY AGAIN:\n" + "\n".join(rows)
    end = screens.whole("the screen the window's recording replays to", picture)
    window.wait_shows(end)
    window.type("n")
    assert game.wait_exit() == 0, "the window's game ended with status %s; %s" % (game.exit_status(), game.told())
    assert recording.read_text().splitlines()[-1] == "end", "the window's recording has no end"
    return Recorded(recording, end, rows)


@pytest.fixture(scope="module")
def terminal_game(program, tool, screens, folder):
    """A game recorded in the terminal."""
    run = folder / "terminal"
    run.mkdir()
    terminal = Terminal(folder / "tmux")
    try:
        recording, played = recordings.record_in_terminal(terminal, program, run, "1", "0", TERMINAL_MOVES)
    finally:
        terminal.stop()
    picture, rows = recordings.replayed_end(tool("render_screen_tool"), recording, folder)
    assert rows == played, "the terminal's last screen is not the one its recording replays to:\n" + \
        recordings.diff(rows, played)
    return Recorded(recording, screens.whole("the screen the terminal's recording replays to", picture), rows)


# Each game replayed on the other machine, at its own pace and faster.
REPLAYS = [
    # made in, replayed in, speed
    pytest.param("window", "terminal", 1, marks=pytest.mark.xdist_group("window")),
    pytest.param("window", "terminal", 8, marks=pytest.mark.xdist_group("window")),
    pytest.param("terminal", "window", 1, marks=pytest.mark.xdist_group("terminal")),
    pytest.param("terminal", "window", 4, marks=pytest.mark.xdist_group("terminal")),
]


@pytest.mark.parametrize("made,shown,speed", REPLAYS)
def test_replayed_on_the_other_machine(request, program, display, terminal, tmp_path, made, shown, speed):
    game = request.getfixturevalue(made + "_game")
    what = "a game made in the %s, replayed in the %s at speed %d" % (made, shown, speed)
    length = recordings.length_s(game.path)
    limit = length / speed + 20
    start = time.monotonic()
    if shown == "terminal":
        status = recordings.replay_in_terminal(terminal, program, tmp_path, game.path, speed, game.rows, what, limit)
    else:
        replay = display.start([program, "--window", "--replay", game.path, "--speed", speed], cwd=tmp_path)
        window = display.window(replay)
        window.wait_shows(game.picture, limit)
        window.focus()
        window.type("q")
        status = replay.wait_exit()
        assert status == 0, "%s: exit status %s; %s" % (what, status, replay.told())
    assert status == 0, "%s: exit status %s" % (what, status)
    took = time.monotonic() - start
    if speed > 1:
        assert took <= length / 2 + 5, "%s: took %.0f s of a game of %.0f s" % (what, took, length)
