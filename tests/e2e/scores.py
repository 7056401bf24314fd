"""The high-score file as the end-to-end tests see it, and the steps of a
game played to a new high score on any pane of drivers/tmux.py."""

import os
import random
import re
import subprocess
import time

import steps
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


def entry(table, score, name):
    """`table` (a list of (score, name) from rank 1) with a new entry put in
    as the game puts one: above every entry of a score not greater."""
    rank = next((i for i, (old, _) in enumerate(table) if old <= score), len(table))
    return (table[:rank] + [(score, name)] + table[rank:])[:10]


def file_of(table):
    return b"".join(b'%d,"%s"\r\n' % (score, name.encode()) for score, name in table)


def save_two_at_once(panes):
    """Two games in `panes`, started in one folder, each played into its
    first piece and given up at the name of a new high score, named FIRST
    and SECOND, both names ended at once so that the two saves meet, up to
    the play-again question: the scores they showed."""
    shown = []
    for pane in panes:
        steps.into_play(pane)
        steps.drop_a_piece(pane)
        pane.keys("Escape")
        shown.append(score_shown(pane.wait_for("ENTER NAME (8 LETTERS)", 20)))
        time.sleep(0.3)
    for pane, name in zip(panes, ("FIRST", "SECOND")):
        pane.type(name)
    for pane in panes:
        pane.keys("Enter")
    for pane in panes:
        pane.wait_for("PLAY AGAIN (Y/N)", 20)
    return shown


def both_kept(shown):
    """The files that two saves of the default table at once may leave when
    both scores are kept: whichever saved last stands above an equal score."""
    default = [(0, "_______")] * 10
    return [file_of(entry(entry(default, shown[0], "FIRST"), shown[1], "SECOND")),
            file_of(entry(entry(default, shown[1], "SECOND"), shown[0], "FIRST"))]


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


def save_time(saver, path, env=None, folder=None):
    """How long one save of `saver` (save_kill_tool's command words) takes,
    in milliseconds: once it has begun saving, it saves for half a second
    and its saves are counted. (A saver under wine takes a while to start.)"""
    said = os.path.join(folder or os.path.dirname(os.path.abspath(path)) or ".", "save-time.txt")
    with open(said, "wb") as out:
        run = subprocess.Popen([*saver, "save", path, "1"], stdout=out, stderr=subprocess.STDOUT, env=env)
    wait_until(lambda: os.path.getsize(said) > 0 or run.poll() is not None, 30, step=0.005)
    time.sleep(0.5)
    run.kill()
    run.wait()
    with open(said, "rb") as f:
        lines = f.read().decode(errors="replace")
    os.unlink(said)
    saves = sum(1 for line in lines.splitlines() if line.startswith("end "))
    assert saves > 0, "the saver made no save: %s" % lines
    return 500 // saves + 1


def kill_saves(saver, path, progress_file, kills, env=None):
    """The save kill loop: `saver` (save_kill_tool's command words) saves
    table after table into `path` and is killed at a random instant within
    its first three saves, `kills` times; after each kill the file is read as
    the next start-up reads it. The outcomes counted ("old": the table before
    the interrupted save, "new": the one being saved, "done": a save that had
    ended), what was neither (a line each), and the next table to save."""
    spread = save_time(saver, path, env, os.path.dirname(progress_file)) * 3
    subprocess.run([*saver, "init", path, "0"], check=True, env=env)
    outcomes = {"old": 0, "new": 0, "done": 0}
    neither = []
    table = 1
    for kill in range(1, kills + 1):
        with open(progress_file, "wb") as progress:
            run = subprocess.Popen([*saver, "save", path, str(table)], stdout=progress, stderr=subprocess.PIPE,
                                   env=env)
        # From its first line on it is saving.
        wait_until(lambda: os.path.getsize(progress_file) > 0 or run.poll() is not None, 10, step=0.0005)
        time.sleep(random.uniform(0, spread / 1000))
        run.kill()
        failed = run.communicate()[1].decode(errors="replace")
        if failed:
            neither.append("kill %d: the saver failed: %s" % (kill, failed))
            break
        with open(progress_file, "rb") as progress:
            check = subprocess.run([*saver, "check", path, str(table)], stdin=progress, capture_output=True,
                                   text=True, env=env)
        result = check.stdout.strip()
        if check.returncode != 0:
            neither.append("kill %d: HIGHSCOR is %s" % (kill, result))
            continue
        outcome, last = result.split(" ")
        outcomes[outcome] += 1
        table = int(last) + 1
    return outcomes, neither, table
