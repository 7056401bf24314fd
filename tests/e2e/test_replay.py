"""Recorded sessions end to end: a game played with --record in the terminal
is shown again by --replay to the same final screen, without writing the
high-score file, and a key stops a replay; a damaged recording is told on
one line."""

import time

import pytest

import steps
from scores import DEFAULT_TABLE
from drivers.tmux import Terminal


@pytest.fixture(scope="module")
def recorded(program, tmp_path_factory):
    """A session played with --record: junk rows, a few moves and drops,
    Escape, a name. Its folder (game.vxr, HIGHSCOR, err.txt), the screen it
    ended on and its exit status."""
    home = tmp_path_factory.mktemp("replay")
    folder = home / "run"
    folder.mkdir()
    term = Terminal(home / "tmux")
    pane = term.run([program, "--record", "game.vxr"], cwd=folder, stderr="err.txt")
    pane.wait_for("Press any Key to Continue", 60)
    pane.keys("x")
    pane.wait_for("Skill level (1-7)")
    pane.keys("2", "Enter")
    pane.wait_for("Number of initial junk rows")
    pane.keys("3", "Enter")
    pane.wait_for("Erase screen after each level")
    pane.keys("n", "Enter")
    pane.wait_for("Press Enter!")
    pane.keys("Enter")
    pane.wait_for("HIGH SCORES")
    steps.play_keys(pane, "Left", "Up", "Space", "Right", "Right", "Space", "Up", "Left", "Space")
    steps.give_up_named(pane, "TMUX")
    time.sleep(0.3)
    played = pane.screen()
    pane.keys("n")
    status = pane.wait_exit()
    term.stop()
    return folder, played, status


def test_the_session_is_recorded(recorded):
    folder, played, status = recorded
    said = (folder / "err.txt").read_text()
    assert status == 0, "N ended the recorded game with status %d: %s" % (status, said)
    assert said == "", "unexpected message: %s" % said
    recording = (folder / "game.vxr").read_bytes()
    lines = recording.decode(errors="replace").splitlines()
    assert lines[0] == "VIRXANEL recording 1", "no recording header: %r" % recording[:200]
    assert lines[-1] == "end", "the recording has no end: %r" % recording[-200:]
    assert len(recording) < 8000, "the recording is %d bytes" % len(recording)
    assert ',"TMUX"' in (folder / "HIGHSCOR").read_text(errors="replace"), "the name is not in HIGHSCOR"


@pytest.fixture(scope="module")
def replays(recorded, program, tmp_path_factory):
    """The recording replayed twice side by side, in a folder whose own
    high-score file must stay as it is: "whole" to its end, "halfway" for a
    key to stop."""
    folder = recorded[0]
    other = folder / "other"
    other.mkdir()
    (other / "HIGHSCOR").write_bytes(DEFAULT_TABLE)
    term = Terminal(tmp_path_factory.mktemp("replays"))
    panes = {name: term.run([program, "--replay", folder / "game.vxr"], cwd=other, name=name,
                            stderr=folder / ("%s.err" % name))
             for name in ("whole", "halfway")}
    yield panes
    term.stop()


def test_a_key_stops_a_replay_half_way(replays, recorded):
    pane = replays["halfway"]
    screen = pane.wait_for("HIGH SCORES", 60)
    pane.keys("q")
    assert "PLAY AGAIN" not in screen, "the replay was at its end already:\n" + screen
    status = pane.wait_exit()
    assert status == 0, "stopped replay exit status %d" % status
    said = (recorded[0] / "halfway.err").read_text()
    assert said == "", "unexpected message: %s" % said


def test_the_replay_ends_on_the_played_screen_and_leaves_the_high_scores(replays, recorded):
    folder, played, _ = recorded
    pane = replays["whole"]
    pane.wait_for("PLAY AGAIN (Y/N)", 90)
    time.sleep(1)
    replayed = pane.screen()
    assert replayed == played, "the replay ended on another screen:\n--- played\n%s\n--- replayed\n%s" % (
        played, replayed)
    assert pane.exit_status() is None, "the replay ended before a key"
    pane.keys("q")
    status = pane.wait_exit()
    assert status == 0, "replay exit status %d" % status
    assert (folder / "other" / "HIGHSCOR").read_bytes() == DEFAULT_TABLE, "the replay wrote HIGHSCOR"
    said = (folder / "whole.err").read_text()
    assert said == "", "unexpected message: %s" % said


DAMAGED = [
    # name, how it is made from the recording, what the message says
    ("bad", lambda text: "\n".join(
        "key x " + line.split(" ", 2)[2] if line.startswith("key ") and line.split(" ")[1].isdigit() else line
        for line in text.split("\n")), "damaged recording at line"),
    ("foreign", lambda text: "hello\n", "not a VIRXANEL recording"),
    ("missing", None, "No such file or directory"),
]


@pytest.mark.parametrize("name,make,message", DAMAGED, ids=[case[0] for case in DAMAGED])
def test_a_damaged_or_foreign_file_is_told_on_one_line(recorded, program, run_dir, name, make, message):
    path = run_dir / ("%s.vxr" % name)
    if make:
        path.write_text(make((recorded[0] / "game.vxr").read_text()))
    done = steps.without_a_terminal([program, "--replay", path], run_dir)
    assert done.returncode == 1, "--replay %s.vxr ended with %d: %s" % (name, done.returncode, done.stderr)
    assert len(done.stderr.splitlines()) == 1, "--replay %s.vxr said: %s" % (name, done.stderr)
    assert message in done.stderr and str(path) in done.stderr, \
        "--replay %s.vxr: the message does not say %r of the file: %s" % (name, message, done.stderr)
    assert done.stdout == "", "--replay %s.vxr wrote to stdout: %s" % (name, done.stdout)
