"""The high-score file as the end-to-end tests see it, and the steps of a
game played to a new high score on any pane of drivers/tmux.py."""

import os
import re
import time

from drivers.poll import wait_until

# The file a first run makes: ten empty records, each ended by CR LF.
DEFAULT_TABLE = b'0,"_______"\r\n' * 10


def to_game_screen(pane):
    """From the start of a run to the game screen, each question waited for:
    past the title and the instructions, then level 1, no junk rows, the
    well erased at each level, and Enter at the ready line. The screens on
    the way (the instructions, the game), for what they must not show."""
    screens = [pane.wait_for("Press any Key to Continue", 60)]
    pane.keys("x")
    for question, answer in (("Skill level (1-7)", "1"), ("Number of initial junk rows", "0"),
                             ("Erase screen after each level", "Y")):
        pane.wait_for(question)
        pane.keys(answer, "Enter")
    pane.wait_for("Press Enter!")
    pane.keys("Enter")
    screens.append(pane.wait_for("HIGH SCORES"))
    return screens


def drop_to_name_prompt(pane, limit=60.0):
    """Every piece dropped at once (Space) until the well fills and the name
    of a new high score is asked for; the screen then."""
    prompt = "ENTER NAME (8 LETTERS)"

    def asked():
        if pane.shows(prompt):
            return True
        pane.keys("Space")
        return False

    wait_until(asked, limit, step=0.15)
    return pane.wait_for(prompt, 30)


def score_shown(screen):
    """The score on the first row of the game screen, or None."""
    found = re.match(r"SCORE = *(-?[0-9]+)", screen.split("\n")[0])
    return int(found.group(1)) if found else None


def name_new_high_score(pane, name):
    """From the game screen, every piece dropped until a new high score is
    named `name`, the table redrawn with the name (the eight letters kept of
    it) and the play-again question: the score shown at the prompt and the
    screens from the prompt on."""
    prompt = drop_to_name_prompt(pane)
    # Keys typed while the prompt is drawn are not taken: give it a moment.
    time.sleep(0.3)
    pane.type(name)
    pane.keys("Enter")
    screens = [prompt, pane.wait_for(" %s " % name[:8]), pane.wait_for("PLAY AGAIN (Y/N)", 30)]
    return score_shown(prompt), screens


def inventory(folder):
    """What stands in `folder`: each entry with its type, its mode and its
    bytes or where it points (a socket or a pipe: its type and mode)."""
    entries = {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if os.path.islink(path):
            entries[entry] = ("link", os.readlink(path))
        elif os.path.isdir(path):
            entries[entry] = ("folder", oct(os.lstat(path).st_mode & 0o7777))
        elif not os.path.isfile(path):
            entries[entry] = ("special", oct(os.lstat(path).st_mode))
        else:
            with open(path, "rb") as f:
                entries[entry] = ("file", oct(os.lstat(path).st_mode & 0o7777), f.read())
    return entries
