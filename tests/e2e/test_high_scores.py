"""High scores end to end: the default file made at start-up, a game that
scores asks for a name and writes it at its rank, and the next run shows it;
two games played at once both keep their scores; the high-score files that
cannot be used, each played to a new high score, after which the program
tells every problem on a line of its own once the terminal is given back
and leaves the file as it was; and a save whose disk fails once the new
scores are safe in the file says what the next start does."""

# xdist: -n 4

import os
import re
import shutil
import socket
import subprocess
import tempfile

import pytest

import scores
import steps
from scores import DEFAULT_TABLE

NOBODY = 65534


def game_in(terminal, program, folder, name):
    """The program in pane `name` in `folder`, its standard error kept."""
    return terminal.run([program], cwd=folder, name=name, stderr=terminal.OWN_FILE)


def ended_cleanly(pane):
    """N at the play-again question: the program ends with status 0 and
    says nothing."""
    pane.keys("n")
    status = pane.wait_exit()
    said = pane.said()
    assert status == 0, "exit status %s: %s" % (status, said)
    assert said == "", "unexpected message: %s" % said


@pytest.mark.timeout(240)
def test_a_new_high_score_is_saved_and_shown(program, run_dir, terminal):
    scores_file = run_dir / "HIGHSCOR"
    assert not scores_file.exists(), "HIGHSCOR exists before the first run"
    first = game_in(terminal, program, run_dir, "first")
    screen = scores.to_game_screen(first)[-1]
    # The first run makes the default file before the game shows its table.
    assert scores_file.read_bytes() == DEFAULT_TABLE, "the default file differs: %r" % scores_file.read_bytes()
    assert scores_file.stat().st_size == 130, "the default file is not 130 bytes"
    rows = screen.split("\n")
    for row in range(6, 16):
        assert rows[row - 1][:18] == " 0         _______", "row %d of the table: %r\n%s" % (row, rows[row - 1], screen)

    # Eight letters of the name are kept.
    score, screens = scores.name_new_high_score(first, "TESTER99XYZ")
    assert score is not None and score > 0, "no score shown:\n" + screens[0]
    ended_cleanly(first)
    saved = b'%d,"TESTER99"\r\n' % score + b'0,"_______"\r\n' * 9
    assert scores_file.read_bytes() == saved, "the saved file differs (score shown %d): %r" % (
        score, scores_file.read_bytes())
    assert os.listdir(run_dir) == ["HIGHSCOR"], "files left beside HIGHSCOR: %s" % os.listdir(run_dir)

    # The next run shows the entry at rank 1 beside the well; a game that
    # does not qualify leaves the file alone.
    second = game_in(terminal, program, run_dir, "second")
    screen = scores.to_game_screen(second)[-1]
    row = screen.split("\n")[5]
    assert row.startswith(" %d " % score), "rank 1 score on row 6: %r\n%s" % (row, screen)
    assert row[11:19] == "TESTER99", "rank 1 name on row 6: %r\n%s" % (row, screen)
    second.keys("Escape")
    second.wait_for("PLAY AGAIN (Y/N)", 30)
    ended_cleanly(second)
    assert scores_file.read_bytes() == saved, "a game that did not qualify changed the file"


def folder_as_file(folder):
    (folder / "HIGHSCOR").mkdir()


def link_to_private(folder):
    (folder / "private").write_bytes(b'5,"SECRET"\r\n')
    (folder / "private").chmod(0o600)
    (folder / "HIGHSCOR").symlink_to("private")


def read_only(folder):
    (folder / "HIGHSCOR").write_bytes(DEFAULT_TABLE)
    # No write bits, which holds for root too.
    (folder / "HIGHSCOR").chmod(0o444)


def socket_as_file(folder):
    # Bound by its name alone: a socket's whole path may be too long to bind.
    here = os.getcwd()
    os.chdir(folder)
    try:
        socket.socket(socket.AF_UNIX).bind("HIGHSCOR")
    finally:
        os.chdir(here)


UNUSABLE = [
    # the folder as it stands, what the player is told
    pytest.param(folder_as_file,
                 "virxanel: could not read high scores from HIGHSCOR: Is a directory\n"
                 "virxanel: could not save high scores to HIGHSCOR: Is a directory", id="folder"),
    pytest.param(link_to_private,
                 "virxanel: HIGHSCOR is a symbolic link and is left alone; no high score is saved", id="link"),
    pytest.param(read_only, "virxanel: could not save high scores to HIGHSCOR: the file is read-only",
                 id="readonly"),
    # What cannot even be opened is told as the save tells it.
    pytest.param(socket_as_file,
                 "virxanel: could not read high scores from HIGHSCOR: not a regular file\n"
                 "virxanel: could not save high scores to HIGHSCOR: not a regular file", id="socket"),
]


@pytest.mark.timeout(180)
@pytest.mark.parametrize("make,told", UNUSABLE)
def test_an_unusable_file_is_told_and_left_alone(program, run_dir, terminal, make, told):
    make(run_dir)
    before = scores.inventory(run_dir)
    pane = game_in(terminal, program, run_dir, "main")
    screens = scores.to_game_screen(pane)
    screens += scores.name_new_high_score(pane, "FAULTY")[1]
    pane.keys("n")
    status = pane.wait_exit()
    said = pane.said().rstrip("\n")
    assert status == 0, "exit status %s: %s" % (status, said)
    assert said == told, "the player was told %r, not %r" % (said, told)
    assert scores.inventory(run_dir) == before, "the folder changed: %s (was %s)" % (scores.inventory(run_dir), before)
    shown = [screen for screen in screens if "SECRET" in screen]
    assert not shown, "the file a link points to was shown:\n" + "\n".join(shown)


@pytest.mark.timeout(180)
def test_two_games_saving_at_once_keep_both_scores(program, run_dir, terminal):
    (run_dir / "HIGHSCOR").write_bytes(DEFAULT_TABLE)
    panes = [game_in(terminal, program, run_dir, name) for name in ("first", "second")]
    shown = scores.save_two_at_once(panes)
    for pane in panes:
        ended_cleanly(pane)
    saved = (run_dir / "HIGHSCOR").read_bytes()
    assert saved in scores.both_kept(shown), "scores %s and %s at once left %r" % (shown[0], shown[1], saved)
    assert os.listdir(run_dir) == ["HIGHSCOR"], "files left beside HIGHSCOR: %s" % os.listdir(run_dir)


@pytest.fixture
def read_only_folder():
    """A folder of an ordinary player's (nobody) that the player may not
    write, holding the default HIGHSCOR, which the player may: a save there
    is a rewrite in place."""
    folder = tempfile.mkdtemp()
    scores_file = os.path.join(folder, "HIGHSCOR")
    with open(scores_file, "wb") as f:
        f.write(DEFAULT_TABLE)
    os.chown(scores_file, NOBODY, NOBODY)
    os.chown(folder, NOBODY, NOBODY)
    os.chmod(folder, 0o555)
    yield folder
    os.chmod(folder, 0o755)
    shutil.rmtree(folder)


@pytest.mark.timeout(120)
def test_a_save_that_fails_once_the_scores_are_kept_says_the_next_start_finishes_it(
        program, tool, terminal, read_only_folder):
    if os.getuid() != 0:
        pytest.skip("only root can make the folder of an ordinary player here")
    player = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"]
    if subprocess.run([*player, "test", "-x", str(program)]).returncode != 0:
        pytest.skip("the program is out of an ordinary player's reach")
    folder = read_only_folder
    # The disk fails at the last step of the save: cutting the file back to
    # the new table, once the new table is safe in its journal.
    pane = terminal.run([*player, tool("fail_call_tool"), "ftruncate", program], cwd=folder, name="failing",
                        stderr=terminal.OWN_FILE)
    scores.to_game_screen(pane)
    status, said = steps.scored_and_ended(pane, "KEPT")
    told = ("virxanel: could not finish saving high scores to HIGHSCOR (Input/output error): they are kept in it, "
            "and the next start finishes the save\n")
    assert status == 0 and said == told, "the failed save: status %s, told %r" % (status, said)

    # The next start shows the new table, and the file is the new table.
    pane = terminal.run([*player, program], cwd=folder, name="next", stderr=terminal.OWN_FILE)
    screen = scores.to_game_screen(pane)[-1]
    row = screen.split("\n")[5]
    assert re.match(r" [1-9][0-9]* +KEPT", row), "rank 1 on the next start: %r\n%s" % (row, screen)
    pane.keys("Escape")
    pane.wait_for("PLAY AGAIN (Y/N)", 30)
    ended_cleanly(pane)
    kept = open(os.path.join(folder, "HIGHSCOR"), "rb").read()
    assert re.fullmatch(rb'[1-9][0-9]*,"KEPT"\r\n' + re.escape(DEFAULT_TABLE[:13 * 9]), kept), \
        "the file after the next start: %r" % kept
