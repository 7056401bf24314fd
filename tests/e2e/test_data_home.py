"""--data-home, as the desktop's menu entry starts the game: the high scores
go to the game's folder among the player's data, whatever folder it is
started in. The folders are made private when missing (HOME's .local/share,
or XDG_DATA_HOME), a score saved there is read there the next time,
--record refuses that file whether it is there yet or not, a recording
keeps the file by its own name and replays the same without --data-home,
and a symbolic link in the folder's place is left alone, at start-up or
put there during play."""

# xdist: -n 5

import os
import re
import time

import pytest

import steps

QUIET = {"SDL_AUDIODRIVER": "dummy"}


def game(terminal, program, cwd, args, home=None, xdg=None, name="main"):
    """The program with `args` in pane `name`, HOME set to `home` and
    XDG_DATA_HOME to `xdg` (unset when None)."""
    env = dict(QUIET)
    if home is not None:
        env["HOME"] = str(home)
    if xdg is not None:
        env["XDG_DATA_HOME"] = str(xdg)
    return terminal.run([program, *args], cwd=cwd, name=name, env=env, stderr=terminal.OWN_FILE,
                        before="" if xdg is not None else "unset XDG_DATA_HOME;")


def ended_on_no(pane):
    """N at the play-again question ends the program with status 0."""
    pane.keys("n")
    status = pane.wait_exit()
    assert status == 0, "N ended the program with status %s: %s" % (status, pane.said())


def mode_of(path):
    return oct(os.stat(path).st_mode & 0o777)


@pytest.mark.timeout(240)
def test_scores_kept_among_the_players_data(program, run_dir, terminal, tmp_path):
    home = tmp_path / "homes" / "kim"
    home.mkdir(parents=True)
    home.chmod(0o755)
    data = home / ".local" / "share" / "virxanel"
    scores_file = data / "HIGHSCOR"

    # HOME's .local/share, made private, gets the default file at start-up.
    pane = game(terminal, program, run_dir, ["--data-home"], home=home, name="first")
    pane.wait_for("Press any Key", 60)
    assert scores_file.exists() and scores_file.stat().st_size == 130, "no default file in %s" % data
    for folder in (home / ".local", home / ".local" / "share", data):
        assert mode_of(folder) == "0o700", "%s was made with mode %s, not 700" % (folder, mode_of(folder))
    assert mode_of(home) == "0o755", "the home folder's mode changed to %s" % mode_of(home)

    # A dropped piece scores; its name is saved there, and nothing is
    # written in the folder it was started in.
    steps.into_play(pane)
    steps.drop_a_piece(pane)
    pane.keys("Escape")
    pane.wait_for("ENTER NAME", 30)
    time.sleep(0.3)
    pane.type("Data")
    pane.keys("Enter")
    pane.wait_for("PLAY AGAIN (Y/N)")
    ended_on_no(pane)
    first_line = scores_file.read_bytes().split(b"\r\n")[0]
    assert re.match(rb'[1-9][0-9]*,"Data"', first_line), "the score was not saved in %s: %r" % (data, first_line)
    assert os.listdir(run_dir) == [], "files in the folder it was started in: %s" % os.listdir(run_dir)

    # The next run shows it beside the well; a recording of it names the
    # file HIGHSCOR, not where it is kept.
    pane = game(terminal, program, run_dir, ["--data-home", "--record", "session.vxr"], home=home, name="second")
    steps.into_play(pane)
    pane.wait_for("Data", 5)
    pane.keys("Escape")
    pane.wait_for("PLAY AGAIN (Y/N)", 30)
    ended_on_no(pane)
    recording = (run_dir / "session.vxr").read_text(errors="replace")
    files = [line for line in recording.splitlines() if line.startswith("file ")]
    assert any(line.startswith("file %s read " % b"HIGHSCOR".hex()) for line in files), \
        "the recording does not keep the file as HIGHSCOR: %s" % [line[:80] for line in files]
    assert str(home) not in recording, "the recording tells where the player keeps the file"

    # Replayed with no high-score file here, it shows the recorded table.
    pane = game(terminal, program, run_dir, ["--replay", "session.vxr"], name="replay")
    pane.wait_for("Data", 60)
    pane.keys("x")
    pane.wait_exit()
    assert os.listdir(run_dir) == ["session.vxr"], "the replay wrote files: %s" % os.listdir(run_dir)


def kept_scores(data):
    data.mkdir(parents=True)
    (data / "HIGHSCOR").write_bytes(b'42,"Kept"\r\n' + b'0,"_______"\r\n' * 9)


REFUSED_RECORDINGS = [
    # what stands in the game's folder before
    pytest.param(kept_scores, id="the file there"),
    pytest.param(lambda data: None, id="the file to be made"),
]


@pytest.mark.parametrize("make", REFUSED_RECORDINGS)
def test_record_refuses_the_high_score_file(program, run_dir, terminal, tmp_path, make):
    home = tmp_path / "home"
    home.mkdir()
    data = home / ".local" / "share" / "virxanel"
    make(data)
    before = {entry: (data / entry).read_bytes() for entry in os.listdir(data)} if data.exists() else {}
    pane = game(terminal, program, run_dir, ["--data-home", "--record", data / "HIGHSCOR"], home=home)
    status = pane.wait_exit()
    said = pane.said()
    assert status == 1 and "it is the high-score file" in said, \
        "--record into the high-score file: status %s, %s" % (status, said)
    after = {entry: (data / entry).read_bytes() for entry in os.listdir(data)} if data.exists() else {}
    assert after == before, "--record changed the game's folder: %s, was %s" % (after, before)


def test_xdg_data_home_wins_over_home(program, run_dir, terminal, tmp_path):
    unused = tmp_path / "homes" / "unused"
    xdg = tmp_path / "xdg" / "data"
    pane = game(terminal, program, run_dir, ["--data-home"], home=unused, xdg=xdg)
    pane.wait_for("Press any Key", 60)
    scores_file = xdg / "virxanel" / "HIGHSCOR"
    assert scores_file.exists() and scores_file.stat().st_size == 130, "no default file in XDG_DATA_HOME"
    assert not unused.exists(), "HOME was used beside XDG_DATA_HOME"
    pane.keys("Escape")


def test_a_linked_folder_is_left_alone(program, run_dir, terminal, tmp_path):
    linked = tmp_path / "homes" / "linked"
    (linked / ".local" / "share").mkdir(parents=True)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (linked / ".local" / "share" / "virxanel").symlink_to(elsewhere)
    pane = game(terminal, program, run_dir, ["--data-home"], home=linked)
    steps.into_play(pane)
    pane.keys("Escape")
    pane.wait_for("PLAY AGAIN (Y/N)", 30)
    ended_on_no(pane)
    told = "virxanel: %s/.local/share/virxanel is a symbolic link and is left alone; no high score is saved" % linked
    said = pane.said()
    assert told in said.splitlines(), "a linked folder was not told: %s" % said
    assert os.listdir(elsewhere) == [], "files were written where the link points: %s" % os.listdir(elsewhere)


def linked_elsewhere(data, elsewhere):
    data.rename(data.with_name("virxanel.old"))
    data.symlink_to(elsewhere)


def another_folder(data, elsewhere):
    data.rename(data.with_name("virxanel.old"))
    data.mkdir()


SWAPPED = [
    # what takes the folder's name during play
    pytest.param(linked_elsewhere, id="a link to another folder"),
    pytest.param(another_folder, id="another folder"),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("swap", SWAPPED)
def test_a_folder_swapped_during_play_is_not_saved_into(program, run_dir, terminal, tmp_path, swap):
    home = tmp_path / "home"
    home.mkdir()
    data = home / ".local" / "share" / "virxanel"
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    pane = game(terminal, program, run_dir, ["--data-home"], home=home)
    steps.into_play(pane)
    swap(data, elsewhere)
    status, said = steps.scored_and_ended(pane, "Moved")
    told = ("virxanel: could not save high scores to %s/HIGHSCOR: its folder is no longer the one the game "
            "started with\n" % data)
    assert status == 0 and said == told, "the save into a swapped folder: status %s, told %r" % (status, said)
    assert os.listdir(elsewhere) == [], "files were written where the link points: %s" % os.listdir(elsewhere)
    kept = (data.with_name("virxanel.old") / "HIGHSCOR").read_bytes()
    assert kept == b'0,"_______"\r\n' * 10, "the folder checked at start-up changed: %r" % kept
    if data.is_dir() and not data.is_symlink():
        assert os.listdir(data) == [], "files were written in the folder put in its place: %s" % os.listdir(data)
