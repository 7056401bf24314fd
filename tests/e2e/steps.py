"""The steps of a game that many end-to-end tests take, as a player takes
them, on any pane of drivers/tmux.py."""

import subprocess
import time

from drivers.poll import Timeout, wait_until

# The last line that the glyphs tool (tests/e2e/glyphs_tool.cpp) draws.
GLYPHS_DRAWN = "press q to quit"

# A player's pace: keys in play 0.4 s apart, and half a second for the last
# to be taken.
KEY_GAP = 0.4


def into_play(pane, level="1", junk="0", erase="y"):
    """From the instructions page into play: the key that leaves the page is
    the first key of the skill answer, then the junk rows and the erase
    answer, and Enter at the ready line."""
    pane.wait_for("Press any Key", 60)
    pane.keys(level)
    pane.wait_for("Skill level", 10)
    time.sleep(0.1)
    pane.keys("Enter")
    time.sleep(0.1)
    pane.keys(junk, "Enter")
    time.sleep(0.1)
    pane.keys(erase, "Enter")
    pane.wait_for("Ready or Not", 10)
    pane.keys("Enter")
    return pane.wait_for("SCORE", 10)


def drop_a_piece(pane):
    """A moment into play, the falling piece dropped at once (Space): it
    scores, so that giving up then asks for a name."""
    time.sleep(0.5)
    pane.keys("Space")
    time.sleep(1)


def play_keys(pane, *keys):
    """Keys in play at a player's pace."""
    for key in keys:
        time.sleep(KEY_GAP)
        pane.keys(key)
    time.sleep(0.5)


def give_up_named(pane, name):
    """Escape in play, then `name` at the prompt of a new high score, to the
    play-again question."""
    pane.keys("Escape")
    pane.wait_for("ENTER NAME (8 LETTERS)", 20)
    pane.type(name)
    pane.keys("Enter")
    return pane.wait_for("PLAY AGAIN (Y/N)", 20)


def scored_and_ended(pane, name):
    """A piece dropped, the game given up and `name` given for its score,
    N at the play-again question: the exit status and what the program
    said on standard error."""
    drop_a_piece(pane)
    give_up_named(pane, name)
    pane.keys("n")
    return pane.wait_exit(), pane.said()


def give_up(pane, name):
    """Escape in play, then `name` at the prompt of a new high score if one
    is asked for (a game that scored too little asks none), to the
    play-again question."""
    pane.keys("Escape")
    screen = pane.wait_until(lambda s: "ENTER NAME" in s or "PLAY AGAIN" in s,
                             "the name entry or the play-again question after Escape", 20)
    if "PLAY AGAIN" not in screen:
        pane.type(name)
        pane.keys("Enter")
    return pane.wait_for("PLAY AGAIN (Y/N)", 20)


def wait_file(path, limit=10.0):
    """`path` once it exists and is not empty; Timeout when it is not so
    after `limit` seconds."""
    if not wait_until(lambda: path.is_file() and path.stat().st_size > 0, limit):
        raise Timeout("no %s after %g s" % (path, limit))
    return path


def without_a_terminal(command, cwd, limit=20, together=False):
    """`command` run with standard input not a terminal (nothing on it):
    its exit status (.returncode), and its standard output and standard
    error as text, apart (.stdout, .stderr) or, `together`, in one (.out,
    without its last line end)."""
    done = subprocess.run([str(word) for word in command], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT if together else subprocess.PIPE, text=True, errors="replace",
                          timeout=limit)
    if together:
        done.out = done.stdout.rstrip("\n")
    return done


def row(screen, number):
    """Row `number` (1-based) of a captured screen."""
    return screen.split("\n")[number - 1]


def well_columns(screen):
    """The screen columns (1-based) of rows 2..20 inside the well that show
    a block."""
    columns = set()
    for row, line in enumerate(screen.split("\n"), start=1):
        if 2 <= row <= 20:
            columns.update(col for col in range(30, 50) if line[col - 1:col] == "\u2592")
    return columns


def leftmost_block(pane):
    columns = well_columns(pane.screen())
    return min(columns) if columns else None


def leftmost_after_move(pane, before, limit=3.0):
    """The falling piece's leftmost column once it is no longer `before`, or
    `before` when it stays there for `limit` seconds (a key that moves a piece
    is seen as soon as the game has taken it, however busy the machine)."""
    moved = wait_until(lambda: (lambda c: c if c is not None and c != before else None)(leftmost_block(pane)), limit)
    return moved if moved else before
