"""High scores end to end: the default file made at start-up, a game that
scores asks for a name and writes it at its rank, and the next run shows it;
and the high-score files that cannot be used, each played to a new high
score, after which the program tells every problem on a line of its own
once the terminal is given back and leaves the file as it was."""

# xdist: -n 4

import os

import pytest

import scores
from scores import DEFAULT_TABLE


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


UNUSABLE = [
    # the folder as it stands, what the player is told
    pytest.param(folder_as_file,
                 "virxanel: could not read high scores from HIGHSCOR: Is a directory\n"
                 "virxanel: could not save high scores to HIGHSCOR: Is a directory", id="folder"),
    pytest.param(link_to_private,
                 "virxanel: HIGHSCOR is a symbolic link and is left alone; no high score is saved", id="link"),
    pytest.param(read_only, "virxanel: could not save high scores to HIGHSCOR: the file is read-only",
                 id="readonly"),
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
