"""The files of --record and --replay, as a careless user or an attacker
gives them: what no recording is (endless devices, huge files, folders,
damage) is refused within a second on one line that names the file, and
recording touches nothing at its path before the game has started; a
recording into the terminal the game is drawn on is refused; a recording
that cannot be written is told, not lost in silence; and what a killed
export left behind is removed by the next one."""

import os
import re
import shlex
import signal
import subprocess
import time

import pytest

import steps
from conftest import REPO
from drivers.poll import wait_until
from scores import DEFAULT_TABLE

OLD_RECORDING = b"VIRXANEL recording 1\nseed 7\nend\n"


@pytest.fixture
def doors(run_dir):
    """A folder of what no recording is, beside a high-score file and an
    old recording that must stay as they are."""
    (run_dir / "HIGHSCOR").write_bytes(DEFAULT_TABLE)
    (run_dir / "adir").mkdir()
    with open(run_dir / "huge.vxr", "wb") as huge:
        huge.truncate(200 * 1024 * 1024)
    (run_dir / "damaged.vxr").write_text("VIRXANEL recording 1\nseed 5\nkey 9 0 zz 0d\n")
    (run_dir / "old.vxr").write_bytes(OLD_RECORDING)
    return run_dir


def run_without_a_terminal(program, folder, *args):
    """The program run with no terminal: (exit status, standard error,
    seconds taken)."""
    start = time.monotonic()
    done = steps.without_a_terminal([program, *args], folder, 10)
    return done.returncode, done.stderr, time.monotonic() - start


def untouched(folder):
    """The high-score file and the old recording are as they were, and
    nothing else was left in the folder."""
    assert (folder / "HIGHSCOR").read_bytes() == DEFAULT_TABLE, "HIGHSCOR was touched"
    assert (folder / "old.vxr").read_bytes() == OLD_RECORDING, "the old recording was touched"
    left = set(os.listdir(folder)) - {"HIGHSCOR", "adir", "huge.vxr", "damaged.vxr", "old.vxr"}
    assert not left, "files left behind: %s" % sorted(left)


REFUSED = [
    # what, arguments, the one line said
    ("an endless device", ["--replay", "/dev/zero"], "virxanel: cannot read /dev/zero: larger than 4 MiB"),
    ("a 200 MB file", ["--replay", "huge.vxr"], "virxanel: cannot read huge.vxr: larger than 4 MiB"),
    ("a folder", ["--replay", "adir"], "virxanel: cannot read adir: Is a directory"),
    ("a missing file", ["--replay", "gone.vxr"], "virxanel: cannot read gone.vxr: No such file or directory"),
    ("a damaged file", ["--replay", "damaged.vxr"],
     "virxanel: damaged.vxr: damaged recording at line 3: a bad key record"),
    ("recording over the high scores", ["--record", "HIGHSCOR"],
     "virxanel: cannot write HIGHSCOR: it is the high-score file"),
    ("recording into a folder", ["--record", "adir"], "virxanel: cannot write adir: Is a directory"),
    ("recording into a full device", ["--record", "/dev/full"],
     "virxanel: cannot write /dev/full: No space left on device"),
]


@pytest.mark.parametrize("what,args,said", REFUSED, ids=[case[0] for case in REFUSED])
def test_what_no_recording_is_refused_at_once(program, doors, figure, what, args, said):
    status, err, seconds = run_without_a_terminal(program, doors, *args)
    assert status == 1, "%s: exit status %d (%s)" % (what, status, err)
    assert len(err.splitlines()) == 1, "%s: more than one line: %s" % (what, err)
    assert said in err, "%s: the message %r does not say %r" % (what, err, said)
    figure("recording doors: %s: refused in %.3f s" % (what, seconds))
    untouched(doors)


def test_an_old_recording_stays_when_the_game_cannot_start(program, doors):
    status, err, _ = run_without_a_terminal(program, doors, "--record", "old.vxr")
    assert status == 1, "no terminal: exit status %d (%s)" % (status, err)
    assert "terminal" in err.lower(), "no terminal: the message is %r" % err
    untouched(doors)


def test_a_disk_that_fills_during_the_game_is_told(program, doors, terminal):
    # A file size limit of 2 KiB stands in for the full disk; the high-score
    # file read at the start and the keys of the game soon pass it.
    pane = terminal.run("ulimit -f 2; %s --record full.vxr" % shlex.quote(str(program)), cwd=doors,
                        stderr="err.txt")
    pane.wait_for("Press any Key to Continue", 60)
    pane.keys("x")
    pane.wait_for("Skill level (1-7)")
    pane.keys("1", "Enter", "0", "Enter", "y", "Enter")
    pane.wait_for("Press Enter!")
    pane.keys("Enter")
    pane.wait_for("HIGH SCORES")
    for _ in range(100):
        pane.keys("Up")
        time.sleep(0.02)
    steps.give_up(pane, "FULL")
    pane.keys("n")
    status = pane.wait_exit()
    said = (doors / "err.txt").read_text()
    assert status == 1, "N ended the program with status %d, not 1: %s" % (status, said)
    assert "virxanel: the recording stopped short: cannot write full.vxr: File too large" in said, \
        "the player was not told: %s" % said
    assert len(said.splitlines()) == 1, "more than one line: %s" % said
    recording = (doors / "full.vxr").read_bytes()
    assert len(recording) <= 2048, "the recording went past the limit: %d bytes" % len(recording)
    assert recording.split(b"\n")[0] == b"VIRXANEL recording 1", "the recording lost its start: %r" % recording[:80]


# The terminal the game is drawn on, by the names a player may give it.
SCREENS = [
    pytest.param("/dev/stdout", id="standard output"),
    pytest.param("/dev/tty", id="the controlling terminal"),
    pytest.param("/proc/self/fd/1", id="the descriptor of standard output"),
    pytest.param('"$(tty)"', id="the terminal's own name"),
]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("target", SCREENS)
def test_a_recording_into_the_game_s_own_terminal_is_refused(program, doors, terminal, target):
    pane = terminal.run("%s --record %s 2> err.txt" % (shlex.quote(str(program)), target), cwd=doors)
    status = pane.wait_exit(10)
    said = (doors / "err.txt").read_text()
    assert status == 1, "--record %s: exit status %s (%s); the screen:\n%s" % (target, status, said, pane.screen())
    assert re.fullmatch(r"virxanel: cannot write \S+: it is the terminal the game is shown on\n", said), \
        "--record %s: the message is %r" % (target, said)
    (doors / "err.txt").unlink()
    untouched(doors)


@pytest.mark.timeout(60)
def test_what_a_killed_export_left_is_removed_by_the_next(program, doors):
    replay = REPO / "tests" / "replays" / "high_score_name.vxr"
    # Killed while it makes its picture: its new file stays beside the path.
    run = subprocess.Popen([str(program), "--replay", str(replay), "--export", "t.gif"], cwd=doors,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    leftover = wait_until(lambda: [name for name in os.listdir(doors) if name.endswith(".recording")], 10,
                          step=0.001)
    os.kill(run.pid, signal.SIGKILL)
    run.wait()
    assert leftover == [".t.gif.%d.0.recording" % run.pid], "the export's new file: %s" % os.listdir(doors)
    assert not (doors / "t.gif").exists(), "the killed export left a picture"

    done = steps.without_a_terminal([program, "--replay", replay, "--export", "u.gif"], doors, 60)
    assert done.returncode == 0, "the next export failed: %s" % done.stderr
    assert (doors / "u.gif").read_bytes()[:6] == b"GIF89a", "the next export made no picture"
    (doors / "u.gif").unlink()
    untouched(doors)
