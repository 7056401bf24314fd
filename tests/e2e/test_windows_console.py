"""The Windows program in its console, under wine in tmux: the same screens
as the Linux terminal, a whole game played with keys, the console given
back on every way out, the high-score file under kills, and recordings that
cross between Linux and Windows."""

import os
import random
import shutil
import signal
import subprocess
import time

import pytest

from windows import screen
from windows.fixtures import linux_programs, programs, workdir  # noqa: F401 (fixtures)
from windows.tmux import Pane

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "windows")
REPLAYS = os.path.join(os.path.dirname(HERE), "replays")


@pytest.fixture
def panes():
    opened = []

    def open_pane(command, cwd):
        pane = Pane(command, str(cwd))
        opened.append(pane)
        return pane

    yield open_pane
    for pane in opened:
        pane.close()


def settled_on(pane, needle, timeout=60):
    """The screen once it shows `needle` and has stopped changing."""
    pane.wait_for_text(needle, timeout)
    grid = pane.wait_until_still()
    assert needle in screen.text(grid), f'"{needle}" went before the screen settled:\n{screen.text(grid)}'
    return grid


# Each screen as a replay of the same recording shows it, on both systems:
# the same seed draws the same colours.
SCREENS = [
    ("title", "instructions.vxr", "Adapted by"),
    ("instructions", "instructions.vxr", "Press any Key to Continue"),
    ("options", "options.vxr", "Skill level (1-7)?"),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name,recording,needle", SCREENS, ids=[s[0] for s in SCREENS])
def test_a_screen_is_the_linux_terminals_cell_for_cell(linux_programs, panes, tmp_path, name, recording, needle):
    path = os.path.join(FIXTURES, recording)
    (tmp_path / "linux").mkdir()
    (tmp_path / "windows").mkdir()
    linux = panes(linux_programs.linux_command("--mute", "--replay", path, "--speed", "2"), tmp_path / "linux")
    windows = panes(linux_programs.windows_command("--mute", "--replay", path, "--speed", "2"), tmp_path / "windows")
    expected = settled_on(linux, needle)
    shown = settled_on(windows, needle)
    differ = screen.differences(shown, expected)
    assert not differ, f"the {name} screen differs from the Linux terminal's (Windows vs Linux):\n" + "\n".join(
        differ) + f"\nthe Windows screen:\n{screen.text(shown)}"


def into_play(pane, junk="10"):
    """From the start to a game at level 1 with `junk` rows of junk. The
    key that leaves the instructions answers the skill level (1)."""
    pane.wait_for_text("Press any Key to Continue", 90)
    time.sleep(0.3)
    pane.keys("Enter")
    pane.wait_for_text("(0-10)? ")
    pane.keys(junk, "Enter")
    pane.wait_for_text("(Y/N)? ")
    pane.keys("n", "Enter")
    pane.wait_for_text("Ready or Not...Press Enter!")
    pane.keys("Enter")
    pane.wait_for_text("SCORE =")


@pytest.mark.timeout(240)
def test_a_whole_game_with_keys_ends_with_its_score_kept(programs, panes, workdir):
    pane = panes(programs.windows_command("--mute"), workdir)
    into_play(pane)
    # Moves, a turn and drops until the well is full.
    deadline = time.monotonic() + 120
    moves = ["Left", "Right", "Up", "Left", "Left", "Right"]
    while "ENTER NAME" not in pane.text() and "PLAY AGAIN" not in pane.text():
        assert time.monotonic() < deadline, "the game did not end:\n" + pane.text()
        pane.keys(random.choice(moves))
        pane.keys("Space")
        time.sleep(0.25)
    pane.wait_for_text("ENTER NAME (8 LETTERS)", 20)
    pane.keys("WINE", literal=True)
    pane.keys("Enter")
    pane.wait_for_text("PLAY AGAIN (Y/N)", 20)
    assert "WINE" in pane.text()
    pane.keys("n")
    assert pane.wait_for_exit(20) == 0
    # The console is given back: wine's console shows one picture for all
    # its buffers, so the game leaves it cleared.
    assert "SCORE" not in pane.text() and "PLAY AGAIN" not in pane.text(), pane.text()
    with open(workdir / "HIGHSCOR", "rb") as f:
        table = f.read()
    lines = table.split(b"\r\n")
    assert len(lines) == 11 and lines[-1] == b"", table
    assert lines[0].endswith(b',"WINE"') and int(lines[0].split(b",")[0]) > 0, table
    assert all(line.endswith(b'"_______"') for line in lines[1:10]), table


WAYS_OUT = [
    ("Ctrl-C at the instructions", "Press any Key to Continue", ["C-c"], 130),
    ("Ctrl-C in a game", "SCORE =", ["C-c"], 130),
    ("N after giving up", "SCORE =", ["Escape"], 0),
]


@pytest.mark.timeout(180)
@pytest.mark.parametrize("what,where,keys,status", WAYS_OUT, ids=[w[0] for w in WAYS_OUT])
def test_every_way_out_gives_the_console_back(programs, panes, workdir, what, where, keys, status):
    pane = panes(programs.windows_command("--mute"), workdir)
    if where == "SCORE =":
        into_play(pane, junk="0")
    else:
        pane.wait_for_text(where, 90)
    pane.keys(*keys)
    if status == 0:
        pane.wait(lambda p: "PLAY AGAIN (Y/N)" in p.text() or "ENTER NAME" in p.text(), "the game's end", 30)
        if "ENTER NAME" in pane.text():
            pane.keys("Enter")
        pane.wait_for_text("PLAY AGAIN (Y/N)", 30)
        pane.keys("N")
    assert pane.wait_for_exit(20) == status, what
    assert pane.text().strip() == "", f"{what}: the game's screen stayed:\n{pane.text()}"


def expected_left(expect_file):
    """The part of each row left of the well (the score, the level, the
    table, the name typed) of an .expect file: text the terminal shows as it
    is, where the well's cells may show as blanks in their own colours."""
    rows = []
    with open(expect_file, encoding="latin-1") as f:
        for line in f:
            if line.startswith("row "):
                raw = line[4:].rstrip("\n").encode("latin-1").decode("unicode_escape").encode("latin-1")
                rows.append(raw.decode("cp437")[:28].rstrip())
    return rows


def left_of_well(pane):
    return [row[:28].rstrip() for row in (pane.text() + "\n" * 25).split("\n")[:25]]


RECORDED_ON_LINUX = sorted(n[:-4] for n in os.listdir(REPLAYS) if n.endswith(".vxr"))


@pytest.mark.timeout(180)
@pytest.mark.parametrize("name", RECORDED_ON_LINUX)
def test_a_game_recorded_on_linux_replays_to_the_same_final_screen(linux_programs, panes, tmp_path, name):
    recording = os.path.join(REPLAYS, name + ".vxr")
    want = expected_left(os.path.join(REPLAYS, name + ".expect"))
    shown = {}
    for system, command in (("linux", linux_programs.linux_command), ("windows", linux_programs.windows_command)):
        (tmp_path / system).mkdir()
        pane = panes(command("--mute", "--replay", recording, "--speed", "8"), tmp_path / system)
        shown[system] = pane
    grids = {}
    for system, pane in shown.items():
        pane.wait(lambda p: left_of_well(p) == want, f"the score and table {name} ends on, on {system}", 150)
        grids[system] = pane.wait_until_still(1.0)
    differ = screen.differences(grids["windows"], grids["linux"])
    assert not differ, f"{name} ends elsewhere under wine (Windows vs Linux):\n" + "\n".join(differ) + "\n" + \
        screen.text(grids["windows"])
    shown["windows"].keys("Enter")
    assert shown["windows"].wait_for_exit(20) == 0


@pytest.mark.timeout(240)
def test_a_game_recorded_under_wine_replays_on_linux_to_the_same_final_screen(linux_programs, panes, tmp_path):
    (tmp_path / "windows").mkdir()
    (tmp_path / "linux").mkdir()
    recording = str(tmp_path / "windows" / "game.vxr")
    played = panes(linux_programs.windows_command("--mute", "--record", "game.vxr"), tmp_path / "windows")
    into_play(played, junk="8")
    while "ENTER NAME" not in played.text() and "PLAY AGAIN" not in played.text():
        played.keys(random.choice(["Left", "Right", "Up"]), "Space")
        time.sleep(0.3)
    if "ENTER NAME" in played.text():
        played.keys("W", "i", "n", "e", "Enter")
    played.wait_for_text("PLAY AGAIN (Y/N)", 20)
    final = played.wait_until_still()
    played.keys("n")
    assert played.wait_for_exit(20) == 0
    replayed = panes(linux_programs.linux_command("--mute", "--replay", recording, "--speed", "8"), tmp_path / "linux")
    replayed.wait_for_text("PLAY AGAIN (Y/N)", 150)
    shown = replayed.wait_until_still()
    differ = screen.differences(shown, final)
    assert not differ, "the Linux replay ends elsewhere (Linux vs Windows):\n" + "\n".join(differ) + "\n" + \
        screen.text(shown)
