"""The high-score file under SIGKILL, on both ways a save goes: the atomic
rename (a folder the player may write) and the rewrite in place (a read-only
folder, the file writable). A saver that saves table after table through the
game's own file code (save_kill_tool) is killed at a random instant,
VX_SAVE_KILLS times on each path (20 unless set; `make killtest` sets
more); after each kill the file is read as the next start-up reads it,
which finishes or undoes a save in place that was cut short, and it must
then hold exactly the table from before the interrupted save or exactly the
one being saved, byte for byte. Once the kills are over, one more save must
leave nothing but HIGHSCOR in the folder.

Runs as an ordinary player: under root, as nobody, since permissions do not
bind root and the rewrite in place is only reached by a real player."""

import os
import random
import shutil
import subprocess
import tempfile
import time

import pytest

from drivers.poll import wait_until

KILLS = int(os.environ.get("VX_SAVE_KILLS", "20"))
NOBODY = 65534


@pytest.fixture
def player():
    """The command words that run a command as an ordinary player (none
    unless this runs as root)."""
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"] if os.getuid() == 0 else []


@pytest.fixture
def work(player):
    """A folder the player may write, in a place the player can reach."""
    folder = tempfile.mkdtemp()
    os.chmod(folder, 0o755)
    if player:
        os.chown(folder, NOBODY, NOBODY)
    if subprocess.run([*player, "test", "-w", folder]).returncode != 0:
        shutil.rmtree(folder)
        pytest.skip("the temporary folder %s is out of an ordinary player's reach" % folder)
    yield folder
    subprocess.run(["chmod", "-R", "u+w", folder])
    shutil.rmtree(folder)


def save_time(saver, scores):
    """How long one save takes on this path, in milliseconds: the saver
    runs for half a second and its saves are counted."""
    with subprocess.Popen([*saver, "save", scores, "1"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT) as run:
        time.sleep(0.5)
        run.kill()
        said = run.communicate()[0].decode(errors="replace")
    saves = sum(1 for line in said.splitlines() if line.startswith("end "))
    assert saves > 0, "the saver made no save: %s" % said
    return 500 // saves + 1


PATHS = [
    # the path, whether the folder is read-only
    pytest.param(False, id="rename"),
    pytest.param(True, id="in-place"),
]


@pytest.mark.timeout(120 + KILLS // 2)
@pytest.mark.parametrize("read_only", PATHS)
def test_a_killed_save_keeps_a_whole_table(tool, player, work, figure, request, read_only):
    saver = [*player, str(tool("save_kill_tool"))]
    folder = os.path.join(work, "scores")
    scores = os.path.join(folder, "HIGHSCOR")
    progress_file = os.path.join(work, "progress")
    subprocess.run([*player, "mkdir", folder], check=True)
    subprocess.run([*saver, "init", scores, "0"], check=True)
    if read_only:
        subprocess.run([*player, "chmod", "555", folder], check=True)
    # Each kill falls at a random instant within the first three saves after
    # the saver has started.
    spread = save_time(saver, scores) * 3
    subprocess.run([*saver, "init", scores, "0"], check=True)
    outcomes = {"old": 0, "new": 0, "done": 0}
    neither = []
    table = 1
    for kill in range(1, KILLS + 1):
        with open(progress_file, "wb") as progress:
            run = subprocess.Popen([*saver, "save", scores, str(table)], stdout=progress, stderr=subprocess.PIPE)
        # From its first line on it is saving.
        wait_until(lambda: os.path.getsize(progress_file) > 0 or run.poll() is not None, 10, step=0.0005)
        time.sleep(random.uniform(0, spread / 1000))
        run.kill()
        failed = run.communicate()[1].decode(errors="replace")
        if failed:
            neither.append("kill %d: the saver failed: %s" % (kill, failed))
            break
        with open(progress_file, "rb") as progress:
            check = subprocess.run([*saver, "check", scores, str(table)], stdin=progress, capture_output=True,
                                   text=True)
        result = check.stdout.strip()
        if check.returncode != 0:
            neither.append("kill %d: HIGHSCOR is %s" % (kill, result))
            continue
        outcome, last = result.split(" ")
        outcomes[outcome] += 1
        table = int(last) + 1
    if read_only:
        subprocess.run([*player, "chmod", "755", folder], check=True)
    # One more save, uninterrupted, takes away what the killed ones left.
    subprocess.run([*saver, "init", scores, str(table)], check=True)
    left = sorted(set(os.listdir(folder)) - {"HIGHSCOR"})
    figure("save kill loop, %s path: %d kills, %d inside a save (%d kept the old table, %d the new), "
           "%d neither old nor new; %d files left beside HIGHSCOR after the next save" % (
               request.node.callspec.id, KILLS, outcomes["old"] + outcomes["new"], outcomes["old"],
               outcomes["new"], len(neither), len(left)))
    assert not neither, "\n".join(neither)
    assert not left, "files left beside HIGHSCOR after the next save: %s" % left
