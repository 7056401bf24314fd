"""Games recorded on one machine and replayed on another: the steps that the
tests of recordings crossing between the terminal, the window and the page
share, and the screens they compare, as rows of text the way a terminal
shows them (tmux's capture, blanks at the ends of rows left out); and a
recorded game made long, for the progress of an export."""

import difflib
import pathlib
import re
import subprocess
import time

import steps
from drivers.poll import Timeout, wait_until
from drivers.xvfb import Picture

REPLAYS = pathlib.Path(__file__).resolve().parent.parent / "replays"
# The progress line of a long --export: "virxanel: exporting, 37 % (12.3 s
# of 33.2 s)", after a carriage return.
PROGRESS_LINE = re.compile(rb"\rvirxanel: exporting, (\d+) % \((\d+\.\d) s of (\d+\.\d) s\)")


def length_s(path):
    """The seconds into the game of a recording's last key."""
    last = 0
    for line in path.read_text(errors="replace").splitlines():
        words = line.split()
        if words[:1] == ["key"] and len(words) >= 4:
            last = int(words[3])
    return last / 1e9


def name_typed_later(seconds):
    """high_score_name.vxr with the name typed `seconds` later: the replay
    waits at the name's line that long, its cursor blinking, so that an
    export has a frame to draw every eighth of a second."""
    lines = []
    for line in (REPLAYS / "high_score_name.vxr").read_text().splitlines():
        words = line.split(" ")
        if words[0] == "key" and int(words[1]) >= 62:
            words[3] = str(int(words[3]) + seconds * 10**9)
        lines.append(" ".join(words))
    return "\n".join(lines) + "\n"


def long_export_recording(folder, export, seconds, most_seconds):
    """A recording in `folder` whose export takes more than 1.5 s: the game
    of name_typed_later(seconds), its length doubled until export(recording,
    out) (which returns the finished run) takes that long, up to
    `most_seconds` of game."""
    recording = folder / "long.vxr"
    while True:
        recording.write_text(name_typed_later(seconds))
        start = time.monotonic()
        done = export(recording, folder / "probe.gif")
        took = time.monotonic() - start
        assert done.returncode == 0, "the export of the long recording failed: %s" % done.stderr
        if took > 1.5 or seconds >= most_seconds:
            assert took > 1.5, "no recording found whose export takes more than 1.5 s (%.2f s)" % took
            return recording
        seconds *= 2


def rows_of(text):
    """The 25 rows of a screen's text, blanks at their ends left out."""
    rows = [row.rstrip() for row in text.split("\n")[:25]]
    return rows + [""] * (25 - len(rows))


def terminal_rows(pane):
    return rows_of(pane.screen())


def diff(want, got):
    return "\n".join(difflib.unified_diff(want, got, "wanted", "shown", lineterm=""))


def wait_rows(pane, want, what, limit):
    """Waits until the pane shows exactly the rows `want`; Timeout naming
    `what` with the rows that differ."""
    if not wait_until(lambda: terminal_rows(pane) == want, limit, 0.1):
        raise Timeout("%s: not the screen wanted after %g s:\n%s" % (what, limit, diff(want, terminal_rows(pane))))


def replayed_end(tool, recording, folder):
    """The screen the recording replays to on the in-memory console: the
    renderer's picture and its rows of text."""
    picture, text = folder / (recording.stem + "_end.ppm"), folder / (recording.stem + "_end.txt")
    subprocess.run([str(tool), "replay", str(recording), str(picture), str(text)], check=True, capture_output=True,
                   timeout=60)
    return Picture.from_ppm(picture.read_bytes()), rows_of(text.read_text())


def record_in_terminal(terminal, program, folder, level, junk, moves):
    """A game recorded in a terminal as `folder`/terminal.vxr: skill
    `level`, `junk` rows, the well erased, `moves` at a player's pace,
    given up under the name TERM and N at the play-again question. The
    recording's path and the rows the game ended on (N changes nothing on
    the screen)."""
    pane = terminal.run("'%s' --record terminal.vxr 2> err.txt" % program, cwd=folder, name="recording")
    steps.into_play(pane, level, junk, "y")
    steps.play_keys(pane, *moves)
    steps.give_up_named(pane, "TERM")
    time.sleep(0.3)
    rows = terminal_rows(pane)
    pane.keys("n")
    status = pane.wait_exit()
    said = (folder / "err.txt").read_text(errors="replace")
    assert status == 0, "N ended the terminal's game with status %s: %s" % (status, said)
    return folder / "terminal.vxr", rows


def replay_in_terminal(terminal, program, folder, recording, speed, want, what, limit):
    """`recording` replayed in a terminal at `speed` (None: its own pace,
    without --speed) to the rows `want`, and stopped there by a key; its
    exit status."""
    speed = " --speed %d" % speed if speed else ""
    pane = terminal.run("'%s' --replay '%s'%s 2> err.txt" % (program, recording, speed), cwd=folder, name="replay")
    wait_rows(pane, want, what, limit)
    pane.keys("q")
    return pane.wait_exit()
