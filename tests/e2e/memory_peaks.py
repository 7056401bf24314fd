"""Peak memory of the optimised program for inputs that never end or are far
too large: a 10 MB paste of cursor keys into a game, --replay /dev/zero, a
200 MB recording, and the largest recording it takes. Each stays under
32 MiB (a figure beside its goal); the paste reaches the game fifteen keys
at a time at most, so its recording stays small, and the game plays on.

Run by `make killtest` on the release build:
  /usr/bin/python3 -m pytest tests/e2e/memory_peaks.py --build build/release
(not a test of the sanitizer build, whose memory is the sanitizers'; named
so that the build does not make it one of its tests)."""

import subprocess
import sys

import pytest

import scores
from drivers.poll import wait_until

LIMIT_KB = 32 * 1024
RECORDING_GOAL = 100000

# The peak memory of a program run to its end without a terminal, in KiB,
# measured by a process of its own that has no other child.
PEAK_OF = """import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"""


def peak_without_terminal(words, cwd):
    done = subprocess.run([sys.executable, "-c", PEAK_OF, *map(str, words)], cwd=cwd, capture_output=True,
                          text=True, timeout=60, check=True)
    return int(done.stdout)


def high_water_mark(pid):
    """The peak resident memory of the running process `pid`, in KiB."""
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))


def within_goal(figure, what, kib):
    verdict = "ok" if kib < LIMIT_KB else "FAIL"
    figure("memory: %-44s peak %6d KiB (goal under %d KiB) %s" % (what, kib, LIMIT_KB, verdict))
    assert kib < LIMIT_KB, "%s: peak %d KiB, not under %d KiB" % (what, kib, LIMIT_KB)


def zero(folder):
    return "/dev/zero"


def two_hundred_megabytes(folder):
    path = folder / "huge.vxr"
    with open(path, "wb") as f:
        f.truncate(200 * 1024 * 1024)
    return path


REFUSED = [
    # what is replayed, as the figure names it
    pytest.param(zero, "--replay /dev/zero (refused)", id="dev-zero"),
    pytest.param(two_hundred_megabytes, "--replay of a 200 MB file (refused)", id="200MB"),
]


@pytest.mark.parametrize("make,what", REFUSED)
def test_a_refused_recording(program, run_dir, figure, make, what):
    within_goal(figure, what, peak_without_terminal([program, "--replay", make(run_dir)], run_dir))


def test_the_largest_recording_it_replays(program, run_dir, terminal, figure):
    # 4 MiB of keys, replayed in the terminal.
    head = b"VIRXANEL recording 1\nseed 5\nfile 4849474853434f52 missing\n"
    line = b"key 2 0 0 31\n"
    (run_dir / "most.vxr").write_bytes(head + line * ((4 * 1024 * 1024 - len(head)) // len(line)))
    pane = terminal.run([program, "--replay", "most.vxr"], cwd=run_dir, stderr=terminal.OWN_FILE)
    pane.wait_for("Skill level", 30)
    within_goal(figure, "the largest recording it replays (4 MiB)", high_water_mark(pane.program_pid()))
    pane.keys("q")


def test_a_paste_flood_during_play(program, run_dir, terminal, figure):
    # A 10 MB paste of cursor keys into a game being played and recorded.
    (run_dir / "paste.bin").write_bytes(b"\x1bOD" * (10 * 1024 * 1024 // 3))
    pane = terminal.run([program, "--record", "pasted.vxr"], cwd=run_dir, stderr=terminal.OWN_FILE)
    pid = pane.program_pid()
    scores.to_game_screen(pane)
    terminal.tmux("load-buffer", str(run_dir / "paste.bin"))
    terminal.tmux("paste-buffer", "-t", pane.name)
    # The paste takes a while to go through the terminal: twenty seconds,
    # unless the game ends before.
    wait_until(lambda: not pane.program_alive(), 20, step=0.5)
    assert pane.program_alive(), "the game ended during the paste:\n%s\n%s" % (pane.screen(), pane.said())
    within_goal(figure, "a 10 MB paste of cursor keys during play", high_water_mark(pid))
    size = (run_dir / "pasted.vxr").stat().st_size
    figure("memory: the recording of that game holds %d bytes (goal under %d)" % (size, RECORDING_GOAL))
    assert size < RECORDING_GOAL, "the recording kept the flood: %d bytes" % size
    screen = pane.screen()
    assert "SCORE" in screen, "the game is no longer on the screen after the paste:\n" + screen
