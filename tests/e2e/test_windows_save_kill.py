"""The high-score file of the Windows program under kills, under wine: a
saver that saves table after table through the Windows machines' own file
code (save_kill_tool.exe: a new file beside HIGHSCOR, flushed, closed and
moved over it) is killed at random instants, as a player's Windows kills a
program that is ended from the Task Manager; after each kill the file must
hold exactly the table from before the interrupted save or exactly the one
being saved, and one more save leaves nothing but HIGHSCOR in the folder."""

import os
import subprocess

import pytest

import scores
from windows.fixtures import programs  # noqa: F401 (fixture)
from windows.wine import WINE

# Each kill starts wine twice (the saver, the check): fewer kills than on
# Linux, most of which land inside a save all the same.
KILLS = int(os.environ.get("VX_SAVE_KILLS", "10"))


@pytest.mark.timeout(120 + 15 * KILLS)
def test_a_killed_save_keeps_a_whole_table(programs, tmp_path, figure):
    saver = [WINE, os.path.join(os.path.dirname(programs.exe), "tests", "save_kill_tool.exe")]
    env = dict(os.environ, **programs.env)
    folder = tmp_path / "scores"
    folder.mkdir()
    path = programs.windows_path(folder / "HIGHSCOR")
    outcomes, neither, table = scores.kill_saves(saver, path, str(tmp_path / "progress"), KILLS, env)
    # One more save, uninterrupted, takes away what the killed ones left.
    done = subprocess.run([*saver, "init", path, str(table)], env=env)
    assert done.returncode == 0
    left = sorted(set(os.listdir(folder)) - {"HIGHSCOR"})
    figure("save kill loop under wine: %d kills, %d inside a save (%d kept the old table, %d the new), "
           "%d neither old nor new; %d files left beside HIGHSCOR after the next save" % (
               KILLS, outcomes["old"] + outcomes["new"], outcomes["old"], outcomes["new"], len(neither), len(left)))
    assert not neither, "\n".join(neither)
    assert not left, "files left beside HIGHSCOR after the next save: %s" % left
