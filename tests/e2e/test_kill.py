"""The real program killed at random moments: runs ended by SIGINT, SIGTERM
or SIGHUP during the title, the instructions, the options screen, play or
the name prompt must each exit, give the terminal its modes back (stty -g
the same before and after) and report no sanitizer error; and runs killed
with SIGKILL while a new high score is being saved must leave a HIGHSCOR
that loads as a whole table of ten records, the old one or the new one.

All the runs go side by side, each in a session of one private tmux server
and a folder of its own; then each is a case below. KILL_RUNS (50) and
KILL_SAVE_RUNS (8) set how many."""

import concurrent.futures
import os
import random
import re
import signal
import time

import pytest

import steps
from drivers.sanitizer import sanitizer_report
from drivers.poll import Timeout
from drivers.tmux import Terminal

RUNS = int(os.environ.get("KILL_RUNS", "50"))
SAVE_RUNS = int(os.environ.get("KILL_SAVE_RUNS", "8"))
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
STAGES = ["title", "instructions", "options", "play", "name"]
# Run i is ended by SIGNALS[i % 3] at STAGES[i % 5]: every pair comes up.
PLANS = {i: (SIGNALS[i % 3], STAGES[i % 5]) for i in range(1, RUNS + 1)}
SEED = int(os.environ.get("KILL_SEED", str(os.getpid())))


def reach(pane, stage, rng):
    """Takes the program in `pane` to `stage` and waits a random moment there."""
    if stage == "title":
        time.sleep(rng.uniform(0.02, 3.0))
    elif stage == "instructions":
        pane.wait_for("Press any Key", 60)
        time.sleep(rng.uniform(0, 0.3))
    elif stage == "options":
        pane.wait_for("Press any Key", 60)
        pane.keys("1")
        pane.wait_for("Skill level")
        time.sleep(rng.uniform(0, 0.3))
    elif stage == "play":
        steps.into_play(pane)
        for key in ("Left", "Right", "Up", "Space", "Left"):
            pane.keys(key)
            time.sleep(rng.uniform(0, 0.25))
    elif stage == "name":
        # A scoring game given up: the name prompt, a few letters typed.
        steps.into_play(pane)
        pane.keys("Space")
        time.sleep(0.5)
        pane.keys("Escape")
        pane.wait_for("ENTER NAME", 15)
        pane.type("AB")
        time.sleep(rng.uniform(0, 0.3))


def signal_run(pane, number):
    """One run: its stage reached, then its signal. What went wrong, if anything."""
    sig, stage = PLANS[number]
    try:
        pid = pane.program_pid()
        reach(pane, stage, random.Random(SEED + number))
    except Timeout as timeout:
        return str(timeout)
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return "already gone before %s" % sig.name
    return None


# A well-formed table: ten lines of score, comma, quoted name, CR LF, nothing more.
RECORD = re.compile(rb'-?[0-9]+,"[^"]*"\r')


def whole_table(data):
    lines = data.split(b"\n")
    return data.count(b"\n") == 10 and data.endswith(b"\r\n") and all(RECORD.fullmatch(line) for line in lines[:10])


def save_run(pane, number):
    """One save run: play until a piece has scored, give up, type a name, and
    kill the program a random moment after the Enter that saves it. What
    went wrong, if anything, and a note of what the interrupted save left
    beside the file (its temporary copy)."""
    folder = pane.cwd
    try:
        steps.into_play(pane)
    except Timeout as timeout:
        return "did not reach play: %s" % timeout, None
    before = (folder / "HIGHSCOR").read_bytes()
    pane.keys("Space")
    time.sleep(0.5)
    pane.keys("Escape")
    try:
        pane.wait_for("ENTER NAME", 10)
    except Timeout as timeout:
        return "no name prompt after a scoring game: %s" % timeout, None
    pane.type("KILL%d" % number)
    time.sleep(0.2)
    pane.keys("Enter")
    time.sleep(random.Random(SEED - number).uniform(0, 0.04))
    try:
        os.kill(pane.program_pid(), signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        pane.wait_exit()
    except Timeout:
        pass
    after = (folder / "HIGHSCOR").read_bytes()
    problem = None
    if not whole_table(after):
        problem = "HIGHSCOR is not a whole table after SIGKILL: %r" % after
    elif after != before and b'"KILL%d"' % number not in after:
        problem = "HIGHSCOR is neither the old table nor the new one: %r" % after
    left = sorted(set(os.listdir(folder)) - {"HIGHSCOR", "stderr"})
    note = "save run %d left %s beside HIGHSCOR" % (number, left) if left else None
    return problem, note


@pytest.fixture(scope="module")
def runs(program, tmp_path_factory):
    """Every run started, taken to its moment and killed, side by side: the
    panes and what went wrong in each ("k1".., "s1"..)."""
    home = tmp_path_factory.mktemp("kill")
    term = Terminal(home / "tmux")

    def start(name):
        folder = home / name
        folder.mkdir()
        pane = term.run([program], cwd=folder, name=name, stderr=folder / "stderr")
        pane.cwd = folder
        return pane

    panes, jobs = {}, {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=RUNS + SAVE_RUNS) as pool:
        # The save runs go on beside the signal runs.
        for number in range(1, SAVE_RUNS + 1):
            name = "s%d" % number
            panes[name] = start(name)
            jobs[name] = pool.submit(save_run, panes[name], number)
        for number in PLANS:
            name = "k%d" % number
            panes[name] = start(name)
            jobs[name] = pool.submit(signal_run, panes[name], number)
            time.sleep(0.02)
        outcomes = {name: job.result() for name, job in jobs.items()}
    yield panes, outcomes
    term.stop()


@pytest.mark.parametrize("number", list(PLANS), ids=["%d-%s-%s" % (i, PLANS[i][0].name, PLANS[i][1]) for i in PLANS])
def test_a_signal_ends_it_with_the_terminal_given_back(runs, number):
    panes, outcomes = runs
    pane = panes["k%d" % number]
    plan = "run %d (%s at the %s, seed %d)" % (number, PLANS[number][0].name, PLANS[number][1], SEED)
    assert outcomes[pane.name] is None, "%s: %s" % (plan, outcomes[pane.name])
    try:
        pane.wait_exit()
    except Timeout:
        raise AssertionError("%s: the program did not exit after the signal:\n%s" % (plan, pane.screen()))
    before, after = pane.modes()
    assert before == after, "%s: terminal modes changed: %s -> %s" % (plan, before, after)
    report = sanitizer_report(pane.said())
    assert report is None, "%s: %s" % (plan, report)


@pytest.mark.parametrize("number", range(1, SAVE_RUNS + 1))
def test_sigkill_while_saving_leaves_a_whole_table(runs, number):
    panes, outcomes = runs
    problem, note = outcomes["s%d" % number]
    if note:
        print("note: " + note)
    assert problem is None, "save run %d (seed %d): %s" % (number, SEED, problem)
