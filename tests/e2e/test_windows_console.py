"""The Windows program in its console, under wine in tmux: the same screens
as the Linux terminal, a whole game played with keys, two games that save
at once both keeping their scores, the console given back on every way
out, and recordings that cross between Linux and Windows."""
# xdist: -n 3

import glob
import os
import shutil
import time

import pytest

import scores
import steps
from drivers.poll import wait_until
from windows import screen
from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "windows")
REPLAYS = os.path.join(os.path.dirname(HERE), "replays")


@pytest.fixture
def windows(programs, terminal, run_dir):
    """run(*args, name=..., cwd=...): the Windows program in a pane."""
    def run(*args, name="main", cwd=run_dir):
        return terminal.run(programs.windows(*args), cwd=cwd, name=name, env=programs.env)
    return run


# Each screen as a replay of the same recording shows it, on both systems:
# the same seed draws the same colours.
SCREENS = [
    ("title", "instructions.vxr", "Adapted by"),
    ("instructions", "instructions.vxr", "Press any Key to Continue"),
    ("options", "options.vxr", "Skill level (1-7)?"),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name,recording,needle", SCREENS, ids=[s[0] for s in SCREENS])
def test_a_screen_is_the_linux_terminals_cell_for_cell(linux_programs, terminal, windows, tmp_path, name,
                                                       recording, needle):
    path = os.path.join(FIXTURES, recording)
    (tmp_path / "linux").mkdir()
    linux = terminal.run(linux_programs.linux_program("--mute", "--replay", path, "--speed", "2"),
                         cwd=tmp_path / "linux", name="linux")
    shown = windows("--mute", "--replay", path, "--speed", "2", name="windows")
    expected = screen.settled(linux, needle)
    on_windows = screen.settled(shown, needle)
    differ = screen.differences(on_windows, expected)
    assert not differ, f"the {name} screen differs from the Linux terminal's (Windows vs Linux):\n" + "\n".join(
        differ) + f"\nthe Windows screen:\n{screen.text(on_windows)}"


@pytest.mark.timeout(240)
def test_a_whole_game_with_keys_ends_with_its_score_kept(windows, run_dir):
    pane = windows("--mute")
    steps.into_play(pane, junk="10", erase="n")
    steps.play_keys(pane, "Left", "Up", "Right", "Right")
    _, shown = scores.name_new_high_score(pane, "WINE")
    assert " WINE " in shown[-1]
    pane.keys("n")
    assert pane.wait_exit(20) == 0
    # The console is given back: wine's console shows one picture for all
    # its buffers, so the game leaves it cleared.
    assert pane.screen().strip() == "", pane.screen()
    table = (run_dir / "HIGHSCOR").read_bytes()
    lines = table.split(b"\r\n")
    assert len(lines) == 11 and lines[-1] == b"", table
    assert lines[0].endswith(b',"WINE"') and int(lines[0].split(b",")[0]) > 0, table
    assert all(line.endswith(b'"_______"') for line in lines[1:10]), table


@pytest.mark.timeout(240)
def test_two_games_saving_at_once_keep_both_scores(windows, run_dir):
    (run_dir / "HIGHSCOR").write_bytes(scores.DEFAULT_TABLE)
    panes = [windows("--mute", name=name) for name in ("first", "second")]
    shown = scores.save_two_at_once(panes)
    for pane in panes:
        pane.keys("n")
        assert pane.wait_exit(20) == 0, pane.screen()
    saved = (run_dir / "HIGHSCOR").read_bytes()
    assert saved in scores.both_kept(shown), "scores %s and %s at once left %r" % (shown[0], shown[1], saved)
    assert os.listdir(run_dir) == ["HIGHSCOR"], "files left beside HIGHSCOR: %s" % os.listdir(run_dir)


WAYS_OUT = [
    ("Ctrl-C at the instructions", "Press any Key to Continue", ["C-c"], 130),
    ("Ctrl-C in a game", "SCORE =", ["C-c"], 130),
    ("N after giving up", "SCORE =", ["Escape"], 0),
]


@pytest.mark.timeout(180)
@pytest.mark.parametrize("what,where,keys,status", WAYS_OUT, ids=[w[0] for w in WAYS_OUT])
def test_every_way_out_gives_the_console_back(windows, what, where, keys, status):
    pane = windows("--mute")
    if where == "SCORE =":
        steps.into_play(pane)
    else:
        pane.wait_for(where, 90)
    if keys == ["Escape"]:
        steps.give_up(pane, "GAVEUP")
        pane.keys("N")
    else:
        pane.keys(*keys)
    assert pane.wait_exit(20) == status, what
    assert pane.screen().strip() == "", f"{what}: the game's screen stayed:\n{pane.screen()}"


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


def left_of_well(screen_text):
    return [row[:28].rstrip() for row in (screen_text + "\n" * 25).split("\n")[:25]]


ENDED = "VIRXANEL: the recorded game has ended; press any key to leave"
RECORDED_ON_LINUX = sorted(n[:-4] for n in os.listdir(REPLAYS) if n.endswith(".vxr"))


@pytest.mark.timeout(180)
@pytest.mark.parametrize("name", RECORDED_ON_LINUX)
def test_a_game_recorded_on_linux_replays_to_the_same_final_screen(linux_programs, terminal, windows, tmp_path,
                                                                   name):
    recording = os.path.join(REPLAYS, name + ".vxr")
    want = expected_left(os.path.join(REPLAYS, name + ".expect"))
    (tmp_path / "linux").mkdir()
    panes = {
        "linux": terminal.run(linux_programs.linux_program("--mute", "--replay", recording, "--speed", "8"),
                              cwd=tmp_path / "linux", name="linux"),
        "windows": windows("--mute", "--replay", recording, "--speed", "8", name="windows"),
    }
    grids = {}
    for system, pane in panes.items():
        pane.wait_until(lambda s: left_of_well(s) == want, f"the score and table {name} ends on, on {system}", 150)
        grids[system] = screen.settled(pane, want[0], still=1.0)
    differ = screen.differences(grids["windows"], grids["linux"])
    assert not differ, f"{name} ends elsewhere under wine (Windows vs Linux):\n" + "\n".join(differ) + "\n" + \
        screen.text(grids["windows"])
    # The end is told in the title, on both systems, the screen left as it is.
    for system, pane in panes.items():
        assert wait_until(lambda: pane.title() == ENDED, 10, 0.2), \
            f"the title on {system} never told the game had ended: {pane.title()!r}"
    panes["windows"].keys("Enter")
    assert panes["windows"].wait_exit(20) == 0


@pytest.mark.timeout(240)
def test_a_game_recorded_under_wine_replays_on_linux_to_the_same_final_screen(linux_programs, terminal, windows,
                                                                               run_dir, tmp_path):
    played = windows("--mute", "--record", "game.vxr", name="windows")
    steps.into_play(played, junk="8", erase="n")
    steps.play_keys(played, "Left", "Left", "Up", "Space", "Right", "Up", "Up", "Space")
    scores.name_new_high_score(played, "Wine")
    final = screen.settled(played, "PLAY AGAIN (Y/N)", 20)
    played.keys("n")
    assert played.wait_exit(20) == 0
    (tmp_path / "linux").mkdir()
    replayed = terminal.run(linux_programs.linux_program("--mute", "--replay", str(run_dir / "game.vxr"), "--speed",
                                                         "8"), cwd=tmp_path / "linux", name="linux")
    shown = screen.settled(replayed, "PLAY AGAIN (Y/N)", 150, still=1.0)
    differ = screen.differences(shown, final)
    assert not differ, "the Linux replay ends elsewhere (Linux vs Windows):\n" + "\n".join(differ) + "\n" + \
        screen.text(shown)


@pytest.mark.timeout(120)
def test_data_home_keeps_the_scores_in_the_players_local_application_data(programs, windows, run_dir):
    folders = glob.glob(os.path.join(programs.prefix, "drive_c", "users", "*", "AppData", "Local"))
    folders = [f for f in folders if os.sep + "Public" + os.sep not in f]
    assert folders, "the prefix has no user's local application data"
    kept = os.path.join(folders[0], "VIRXANEL")
    shutil.rmtree(kept, ignore_errors=True)
    try:
        pane = windows("--mute", "--data-home")
        pane.wait_for("Press any Key to Continue", 90)
        pane.keys("C-c")
        assert pane.wait_exit(20) == 130
        # A first run makes the default table there, and nothing here.
        with open(os.path.join(kept, "HIGHSCOR"), "rb") as f:
            assert f.read() == scores.DEFAULT_TABLE
        assert os.listdir(run_dir) == []
    finally:
        shutil.rmtree(kept, ignore_errors=True)
