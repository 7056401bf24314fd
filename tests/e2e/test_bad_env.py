"""The real program in bad surroundings: standard input not a terminal, an
unknown TERM, a terminal of 60x20, a directory it cannot write, and a
"HIGHSCOR" that is a directory or a 1 GiB sparse file. Each gives a clear
message or plays on; none crashes (no sanitizer report, no status of 128 or
more) or hangs, and the terminal gets its modes back."""

# xdist: -n 4 --dist loadgroup

import signal
import subprocess
import time

import pytest

import steps
from drivers.poll import wait_until
from drivers.sanitizer import leaks_ignored, sanitizer_report


@pytest.fixture
def start(program, run_dir, tmp_path, terminal):
    """start(folder, env, width, height): the program in a pane, in `folder`
    below the run folder, its standard error in the run folder's "stderr"."""
    # ncurses keeps a block of its own when it cannot set up a terminal,
    # which it never frees; that is the library's, not a leak of the game.
    leak_options = leaks_ignored(tmp_path, "libtinfo.so")

    def run(folder="w", env=None, width=80, height=25):
        (run_dir / folder).mkdir(exist_ok=True)
        return terminal.run([program], cwd=run_dir / folder, stderr=run_dir / "stderr", width=width, height=height,
                            env=dict({"LSAN_OPTIONS": leak_options}, **(env or {})))
    return run


def ended_cleanly(pane, run_dir, what, sent=None):
    """The program ended: its status is below 128 (or 128 + the signal the
    test sent), the modes are back and its standard error holds no
    sanitizer report. Its status and what it said."""
    status = pane.wait_exit(15)
    said = (run_dir / "stderr").read_text(errors="replace")
    assert status < 128 or status == 128 + (sent or 0), "%s: exit status %d: %s" % (what, status, said)
    assert pane.modes_restored(), "%s: the terminal modes were not given back: %s" % (what, pane.modes())
    report = sanitizer_report(said)
    assert report is None, "%s: %s" % (what, report)
    return status, said


def play_and_quit(pane):
    """Past the instructions into play, a piece dropped, then given up with
    Escape; a name typed if one is asked for, and N."""
    steps.into_play(pane)
    pane.keys("Space")
    time.sleep(0.5)
    steps.give_up(pane, "BAD")
    pane.keys("n")


# --- the cases that play a game come first, each on a worker of its own ------

@pytest.fixture
def unwritable(run_dir):
    """A folder the program cannot write, and how it was made: a read-only
    tmpfs, or the immutable flag; where neither can be had, a HIGHSCOR that
    links to a folder that does not exist."""
    folder = run_dir / "ro"
    folder.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", folder], capture_output=True)
    if mounted.returncode == 0:
        yield folder, "read-only tmpfs"
        # The pane's processes may take a moment to leave the folder.
        if not wait_until(lambda: subprocess.run(["umount", folder], capture_output=True).returncode == 0, 2):
            subprocess.run(["umount", "-l", folder], capture_output=True)
    elif subprocess.run(["chattr", "+i", folder], capture_output=True).returncode == 0:
        yield folder, "chattr +i"
        subprocess.run(["chattr", "-i", folder], capture_output=True)
    else:
        (folder / "HIGHSCOR").symlink_to(run_dir / "no" / "such" / "folder" / "HIGHSCOR")
        yield folder, "dangling HIGHSCOR link"


def test_a_directory_it_cannot_write_plays_on_without_its_file(unwritable, start, run_dir, terminal):
    folder, how = unwritable
    what = "unwritable directory (%s)" % how
    print("the unwritable directory was made with: %s" % how)
    pane = start("ro")
    play_and_quit(pane)
    _, said = ended_cleanly(pane, run_dir, what)
    terminal.stop()
    if how != "dangling HIGHSCOR link":
        assert "HIGHSCOR" in said, "%s: no word of the unsaved scores: %s" % (what, said)
        assert not (folder / "HIGHSCOR").exists(), "%s: HIGHSCOR was written" % what
        print("it said: %s" % said.split("\n")[0])


@pytest.mark.parametrize("kind", ["directory", "sparse"])
def test_an_odd_highscor_neither_crashes_nor_hangs(start, run_dir, kind):
    what = "HIGHSCOR %s" % kind
    (run_dir / "w").mkdir()
    highscor = run_dir / "w" / "HIGHSCOR"
    if kind == "directory":
        highscor.mkdir()
    else:
        with open(highscor, "wb") as sparse:
            sparse.truncate(1 << 30)
    pane = start("w")
    # Either it ends at once with a message, or it plays a whole game.
    wait_until(lambda: pane.exit_status() is not None or "\u2592" in pane.screen(), 10)
    if pane.exit_status() is not None:
        status, said = ended_cleanly(pane, run_dir, what)
        assert said, "%s: ended (status %d) without a message" % (what, status)
        print("%s: ended with: %s" % (what, said.split("\n")[0]))
    else:
        peak = next((int(line.split()[1]) for line in open("/proc/%d/status" % pane.program_pid())
                     if line.startswith("VmHWM:")), 0)
        assert peak < 262144, "%s: %d KiB of memory in use" % (what, peak)
        play_and_quit(pane)
        _, said = ended_cleanly(pane, run_dir, what)
        print("%s: played a game; it said: %s" % (what, said.split("\n")[0]))
    if kind == "sparse" and highscor.stat().st_size != 1 << 30:
        print("%s: the file is now %d bytes" % (what, highscor.stat().st_size))


# --- the quick ones ------------------------------------------------------------

def test_standard_input_not_a_terminal_says_why_on_one_line(program, run_dir):
    done = steps.without_a_terminal([program], run_dir, 10)
    assert done.returncode == 1, "</dev/null gave exit status %d" % done.returncode
    assert len(done.stderr.splitlines()) == 1 and "terminal" in done.stderr.lower(), \
        "</dev/null gave the message: %s" % done.stderr


def test_an_unknown_term_is_named(start, run_dir):
    pane = start(env={"TERM": "no-such-terminal-type"})
    status, said = ended_cleanly(pane, run_dir, "unknown TERM")
    assert status == 1, "unknown TERM: exit status %d" % status
    assert "no-such-terminal-type" in said, "unknown TERM: message: %s" % said


def test_a_small_terminal_shows_the_size_needed_and_waits(start, run_dir):
    pane = start(width=60, height=20)
    pane.wait_for("80")
    time.sleep(1)
    screen = pane.screen().lower()
    assert "needs a terminal" in screen or "at least" in screen, \
        "60x20: the message does not say what is needed:\n" + pane.screen()
    assert pane.exit_status() is None, "60x20: the program ended:\n" + pane.screen()
    # Grown to 80x25, it plays on.
    pane.resize(80, 25)
    pane.wait_until(lambda s: "needs a terminal" not in s.lower(), "the message gone after growing to 80x25", 5)
    pane.signal(signal.SIGTERM)
    ended_cleanly(pane, run_dir, "60x20", sent=signal.SIGTERM)
