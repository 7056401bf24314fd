"""One game of the real program in an 80x25 pane as a player plays it, and
its command line read before the terminal is touched."""

import re
import subprocess
import time

import pytest

import steps
from drivers.poll import wait_until

# --help and --version answer on standard output, anything else is one line
# on standard error naming the program and pointing to --help.
COMMAND_LINES = [
    # args, status, a line of standard output, standard error
    (["--help"], 0, "See man 6 virxanel.", ""),
    (["--version"], 0, "virxanel 1.1.0", ""),
    (["--level", "3"], 2, None, "virxanel: unknown argument '--level' (see virxanel --help)"),
    (["--record"], 2, None, "virxanel: --record needs a file name (see virxanel --help)"),
]


@pytest.mark.parametrize("args,status,out_line,err", COMMAND_LINES, ids=[" ".join(c[0]) for c in COMMAND_LINES])
def test_command_line(program, run_dir, args, status, out_line, err):
    done = subprocess.run([program, *args], cwd=run_dir, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=20)
    assert done.returncode == status, "virxanel %s ended with %d: %s" % (args, done.returncode, done.stderr)
    if out_line is not None:
        assert out_line in done.stdout.splitlines(), "virxanel %s printed: %s" % (args, done.stdout)
        assert done.stderr == "", "virxanel %s wrote to stderr: %s" % (args, done.stderr)
    if err:
        assert done.stderr.splitlines() == [err], "virxanel %s said: %s" % (args, done.stderr)
        assert done.stdout == "", "virxanel %s wrote to stdout: %s" % (args, done.stdout)


def test_a_whole_game(program, run_dir, terminal):
    pane = terminal.run([program], cwd=run_dir)
    # The title and the instructions come first; the key that leaves the
    # instructions answers the skill level (keys pressed while the page is
    # drawn are discarded: give it a moment).
    pane.wait_for("Press any Key to Continue", 60)
    time.sleep(0.3)
    pane.keys("Enter")
    pane.wait_for("(0-10)? ")
    pane.keys("0", "Enter")
    pane.wait_for("(Y/N)? ")
    pane.keys("n", "Enter")
    screen = pane.wait_for("Ready or Not...Press Enter!")
    assert "Skill level (1-7)? 1" in screen, "skill level 1 not shown:\n" + screen
    pane.keys("Enter")

    pane.wait_for("SCORE =  0")
    screen = pane.wait_for("LEVEL =  1")
    assert "\u2554" + "\u2550" * 20 + "\u2557" in screen, "no frame of the well:\n" + screen

    first = wait_until(lambda: steps.leftmost_block(pane), 5)
    assert first, "no piece in the well:\n" + pane.screen()
    # Left moves the piece one cell (two screen columns) unless it stands at
    # the wall; Right moves it back unless it stands at the other.
    pane.keys("Left")
    after_left = steps.leftmost_after_move(pane, first)
    if first > 30:
        assert after_left == first - 2, "Left moved the piece from column %d to %d" % (first, after_left)
    pane.keys("Right")
    after_right = steps.leftmost_after_move(pane, after_left)
    assert after_right in (after_left, after_left + 2), \
        "Right moved the piece from column %d to %d" % (after_left, after_right)
    pane.keys("Up")
    time.sleep(0.3)
    assert steps.leftmost_block(pane), "the piece vanished after a turn:\n" + pane.screen()

    # Space drops it: the landing scores.
    pane.keys("Space")
    assert wait_until(lambda: re.search(r"SCORE = +[1-9]", pane.screen()), 10), \
        "the dropped piece did not score:\n" + pane.screen()

    # Escape gives up; the score beats the default table, so a name is asked first.
    screen = steps.give_up_named(pane, "E2E")
    assert "GAME OVER" in screen, "no GAME OVER:\n" + screen
    pane.keys("N")
    assert pane.wait_exit() == 0, "exit status %s" % pane.exit_status()
    assert pane.modes_restored(), "the terminal's modes were not given back"
    assert '"E2E"' in (run_dir / "HIGHSCOR").read_text(errors="replace"), "the new high score was not saved"
