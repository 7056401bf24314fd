"""Figures of the window on a private Xvfb display (no test asserts them):

    window_bench.py PROGRAM [SECONDS]   (BENCH_SHOT=FILE.png keeps a
                                         screenshot of the falling piece)

- the share of a core the whole program takes and how often any of its
  threads wakes while a level-1 piece falls untouched, once the last tone
  has died away and the sound output (SDL's silent driver) has rested;
- how late the first tone of each opening of the sound output began
  (VX_AUDIO_LOG);
- the time from SDL's key event to the frame presented after it, which the
  program logs itself (VX_WINDOW_LATENCY_LOG);
- then the same game played with a game controller (SDL's virtual one, in
  bench/window_pad_player, from the same folder as PROGRAM): the share of a
  core and the wake-ups while the piece falls with the controller plugged in
  and at rest, and the time from a button going down to the frame presented
  after it. The virtual controller has no device file, and its player tells
  SDL of each change: the step that a real controller's file adds (the
  window's watch of it waking the wait) is timed on its own, with a named
  pipe for the file (bench/pad_wake_bench)."""

import glob
import os
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import window_steps  # noqa: E402
from drivers.poll import wait_until  # noqa: E402
from drivers.xvfb import Display  # noqa: E402

KEYS = 80


def row(figure, measured, goal, verdict):
    """One row of the bench table, in the columns of bench/figures.h."""
    print("%-62s %-30s %-18s %s" % (figure, measured, goal, verdict), flush=True)


def log_lines(path, kind, start=0):
    """The times (ns) of the lines "KIND TIME ..." of a log, from line `start` on."""
    if not path.is_file():
        return []
    return [int(words[1]) for words in (line.split() for line in path.read_text().splitlines()[start:])
            if len(words) >= 2 and words[0] == kind]


def paired_with_presents(moments, presents):
    """Each moment paired with the first frame presented after it, but for
    moments that come while one waits for its frame: the milliseconds
    between, sorted."""
    events = sorted([(t, 1) for t in moments] + [(t, 0) for t in presents])
    out, pending = [], None
    for t, is_moment in events:
        if is_moment and pending is None:
            pending = t
        elif not is_moment and pending is not None:
            out.append((t - pending) / 1e6)
            pending = None
    return sorted(out)


def latency_rows(name, what, latencies):
    """Its median against the goal of 2 ms and its 90th percentile; not
    measured with fewer than half of the KEYS pressed."""
    if len(latencies) < KEYS // 2:
        row("Window: %s, median" % name, "%d frames for %d %s" % (len(latencies), KEYS, what), "<= 2 ms",
            "not measured")
        return
    median = latencies[(len(latencies) + 1) // 2 - 1]
    p90 = latencies[max(int(len(latencies) * 0.9 + 0.5), 1) - 1]
    row("Window: %s, median" % name, "%.2f ms (%d %s)" % (median, len(latencies), what), "<= 2 ms",
        "met" if median <= 2.0 else "MISSED")
    row("Window: %s, 90th percentile" % name, "%.2f ms" % p90, "-", "info")


def wait_for_instructions(log):
    """The instructions page waits for its key once the title has stopped
    drawing: no frame for four seconds (the title's last pause is three)."""
    seen = {"count": -1, "since": time.monotonic()}

    def quiet():
        count = len(log_lines(log, "present"))
        if count != seen["count"] or count == 0:
            seen.update(count=count, since=time.monotonic())
        return time.monotonic() - seen["since"] >= 4.0
    return wait_until(quiet, 90, 0.1)


class Process:
    """The program's threads as /proc tells them."""

    def __init__(self, pid):
        self.tasks = "/proc/%d/task/*/" % pid

    def cpu_ns(self):
        """Every thread's time on a processor."""
        return sum(int(open(path).read().split()[0]) for path in glob.glob(self.tasks + "schedstat"))

    def switches(self):
        """Its context switches: each one a time a thread slept and was woken again."""
        total = 0
        for path in glob.glob(self.tasks + "status"):
            for line in open(path):
                if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                    total += int(line.split()[1])
        return total

    def threads(self):
        names = sorted(open(path).read().strip() for path in glob.glob(self.tasks + "comm"))
        return ", ".join("%s x%d" % (name, names.count(name)) for name in sorted(set(names)))

    def audio_threads(self):
        return sum(open(path).read().startswith("SDLAudio") for path in glob.glob(self.tasks + "comm"))

    def share_of_a_core(self, seconds):
        """The share of a core (%) over `seconds` and the wakes a second."""
        t0, c0, w0 = time.monotonic_ns(), self.cpu_ns(), self.switches()
        time.sleep(seconds)
        c1, w1, t1 = self.cpu_ns(), self.switches(), time.monotonic_ns()
        return 100.0 * (c1 - c0) / (t1 - t0), (w1 - w0) / ((t1 - t0) / 1e9), (t1 - t0) / 1e9


def keyboard(display, program, folder, seconds):
    log, audio_log = folder / "latency.log", folder / "audio.log"
    game = display.start([program, "--window"], cwd=folder,
                         env={"VX_WINDOW_LATENCY_LOG": str(log), "VX_AUDIO_LOG": str(audio_log)})
    window = display.window(game)
    if not wait_for_instructions(log):
        row("Window: the instructions page", "not reached", "-", "not measured")
        return False
    window_steps.answer_options(window)
    time.sleep(0.5)
    window.keys("Return")
    # The first piece enters and falls untouched, once the sound output has
    # rested (no thread of SDL's audio left).
    time.sleep(1)
    process = Process(game.pid)
    if not wait_until(lambda: process.audio_threads() == 0, 5, 0.1):
        row("Window: sound output at rest", "SDL's audio still runs", "-", "not at rest")
    time.sleep(0.2)

    p0 = len(log_lines(log, "present"))
    cpu, wakes, wall = process.share_of_a_core(seconds)
    if os.environ.get("BENCH_SHOT"):
        window.shot().save_png(os.environ["BENCH_SHOT"])
    fps = (len(log_lines(log, "present")) - p0) / wall
    row("Window: CPU while a level-1 piece falls untouched", "%.3f %% of a core" % cpu, "<= 0.1 %",
        "met" if cpu <= 0.1 else "MISSED")
    row("Window: wake-ups of the whole process meanwhile", "%.1f a second" % wakes, "<= 3 a second",
        "met" if wakes <= 3 else "MISSED")
    row("  its threads", process.threads(), "-", "info")
    row("Window: frames presented meanwhile", "%.1f a second" % fps, "-", "info")

    # Left and right in turn, so that every key moves the piece and is drawn.
    # Each key is paired with the first frame presented after it.
    start = len(log.read_text().splitlines())
    for _ in range(KEYS // 2):
        display.xdotool("key", "Left")
        time.sleep(0.12)
        display.xdotool("key", "Right")
        time.sleep(0.12)
    time.sleep(0.3)
    latency_rows("key event to presented frame", "keys",
                 paired_with_presents(log_lines(log, "key", start), log_lines(log, "present", start)))
    window.close()
    game.wait_exit(5)

    # How late the first tone of each opening of the sound output began.
    # Each opening is a line "opening NAME VALUE ...", late_ns among the names.
    openings = [dict(zip(words[1::2], words[2::2])) for words in (line.split() for line in
                (audio_log.read_text().splitlines() if audio_log.is_file() else []))
                if words and words[0] == "opening"]
    late = sorted(int(fields["late_ns"]) / 1e6 for fields in openings if "late_ns" in fields)
    if late:
        median, worst = late[(len(late) + 1) // 2 - 1], late[-1]
        row("Window: first tone of each opening of the sound output (%d)" % len(late),
            "late %.2f ms median, %.2f worst" % (median, worst), "<= 54.9 ms", "met" if worst <= 54.925 else "MISSED")
    else:
        row("Window: first tone after a silence", "not measured", "-", "no opening noted")
    return True


def controller(display, program, folder, seconds):
    player = pathlib.Path(program).parent / "bench" / "window_pad_player"
    if not os.access(player, os.X_OK):
        row("Window: gamepad button to presented frame, median", "no %s" % player, "<= 2 ms", "not measured")
        return False
    log = folder / "pad-latency.log"
    pad = window_steps.Pad(folder)
    game = display.start([player, pad.control, pad.log, "--plugged-in"], cwd=folder,
                         env={"VX_WINDOW_LATENCY_LOG": str(log)})
    window = display.window(game)

    def tap(button):
        pad.send("down", button)
        time.sleep(0.05)
        pad.send("up", button)
    if not wait_for_instructions(log):
        row("Window: the instructions page (gamepad)", "not reached", "-", "not measured")
        return False
    # SDL hands a controller's buttons only to the window with the focus.
    window.focus()
    time.sleep(0.3)
    for _ in range(4):
        tap("start")
        time.sleep(0.5)
    time.sleep(1)
    process = Process(game.pid)
    cpu, wakes, _ = process.share_of_a_core(seconds)
    row("Window: CPU while the piece falls, a gamepad at rest", "%.3f %% of a core" % cpu, "<= 0.3 %",
        "met" if cpu <= 0.3 else "MISSED")
    row("Window: wake-ups of the whole process meanwhile", "%.1f a second" % wakes, "-", "info")
    row("  its threads", process.threads(), "-", "info")

    # Each button going down (the player logs the moment) is paired with the
    # first frame presented after it.
    start = len(pad.lines())
    for _ in range(KEYS // 2):
        tap("dpleft")
        time.sleep(0.07)
        tap("dpright")
        time.sleep(0.07)
    time.sleep(0.3)
    downs = [int(words[2]) for words in (line.split() for line in pad.lines()[start:])
             if len(words) == 3 and words[0] == "down"]
    latency_rows("gamepad button to presented frame", "presses", paired_with_presents(downs, log_lines(log, "present")))
    window.close()
    game.wait_exit(5)
    pad.close()

    # The step of a real controller's device file, on the same display.
    pad_wake = pathlib.Path(program).parent / "bench" / "pad_wake_bench"
    if os.access(pad_wake, os.X_OK):
        subprocess.run([str(pad_wake), str(KEYS)], env=display.env(), check=False)
    else:
        row("Window: gamepad device file to its key", "no %s" % pad_wake, "-", "not measured")
    return True


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    with tempfile.TemporaryDirectory(prefix="vx-window-bench-") as home:
        folder = pathlib.Path(home)
        display = Display(folder / "display")
        try:
            ok = keyboard(display, program, folder, seconds) and controller(display, program, folder, seconds)
        finally:
            display.stop()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
