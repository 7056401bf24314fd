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
import shutil
import subprocess
import tempfile

import pytest

import scores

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
    scores_path = os.path.join(folder, "HIGHSCOR")
    progress_file = os.path.join(work, "progress")
    subprocess.run([*player, "mkdir", folder], check=True)
    subprocess.run([*saver, "init", scores_path, "0"], check=True)
    if read_only:
        subprocess.run([*player, "chmod", "555", folder], check=True)
    outcomes, neither, table = scores.kill_saves(saver, scores_path, progress_file, KILLS)
    if read_only:
        subprocess.run([*player, "chmod", "755", folder], check=True)
    # One more save, uninterrupted, takes away what the killed ones left.
    subprocess.run([*saver, "init", scores_path, str(table)], check=True)
    left = sorted(set(os.listdir(folder)) - {"HIGHSCOR"})
    figure("save kill loop, %s path: %d kills, %d inside a save (%d kept the old table, %d the new), "
           "%d neither old nor new; %d files left beside HIGHSCOR after the next save" % (
               request.node.callspec.id, KILLS, outcomes["old"] + outcomes["new"], outcomes["old"],
               outcomes["new"], len(neither), len(left)))
    assert not neither, "\n".join(neither)
    assert not left, "files left beside HIGHSCOR after the next save: %s" % left
