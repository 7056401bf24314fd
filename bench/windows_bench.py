"""The Windows program's figures under wine, each beside the Linux
program's own (no test asserts them): the share of a core and the wake-ups
while a level-1 piece falls untouched, and the time from a key to the
screen, in the console (tmux) and in the window (Xvfb).

    windows_bench.py WINDOWS_BUILD LINUX_BUILD [SECONDS]

Under wine the figures are wine's as much as the program's: its console
draws through its own process (conhost) and every call of the program goes
through the wine server, so they are marked as such. In the console the
time is measured from tmux's send-keys to the changed pane, polled, for
both programs alike; in the window from the key event to the frame
presented after it, which each program logs itself."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import steps  # noqa: E402
from drivers.tmux import Terminal  # noqa: E402
from windows.wine import WINE, WINESERVER, make_prefix, quiet_env, stop_prefix  # noqa: E402
from drivers.xvfb import Display  # noqa: E402

KEYS = 30


def row(name, measured, goal="-", verdict="info"):
    print("%-62s %-30s %-18s %s" % (name, measured, goal, verdict), flush=True)


def cpu_and_wakes(pid):
    """The nanoseconds on a core and the times scheduled of every thread of
    `pid` so far."""
    ns = runs = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                on_cpu, _, scheduled = f.read().split()
        except (FileNotFoundError, ValueError):
            continue
        ns += int(on_cpu)
        runs += int(scheduled)
    return ns, runs


def idle_figures(pid, seconds):
    c0, w0 = cpu_and_wakes(pid)
    t0 = time.monotonic_ns()
    time.sleep(seconds)
    c1, w1 = cpu_and_wakes(pid)
    t1 = time.monotonic_ns()
    return 100.0 * (c1 - c0) / (t1 - t0), (w1 - w0) / ((t1 - t0) / 1e9)


def wineserver_pid():
    out = subprocess.run(["pgrep", "-n", "-f", "^" + WINESERVER], capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def percentiles(values):
    values = sorted(values)
    return statistics.median(values), values[min(len(values) - 1, int(len(values) * 0.9 + 0.5) - 1)]


def console(label, terminal, words, env, cwd, seconds):
    pane = terminal.run(words, cwd=cwd, name=label.split()[0].lower(), env=env)
    steps.into_play(pane)
    time.sleep(3)  # the last tone dies away, the output rests
    cpu, wakes = idle_figures(pane.program_pid(), seconds)
    row(f"{label}: CPU, a level-1 piece falling", f"{cpu:.3f} % of a core")
    row(f"{label}: wake-ups meanwhile", f"{wakes:.1f} a second")
    latencies = []
    for i in range(KEYS):
        before = pane.screen_colours()
        start = time.monotonic()
        pane.keys("Left" if i % 2 == 0 else "Right")
        while pane.screen_colours() == before and time.monotonic() - start < 1:
            pass
        latencies.append((time.monotonic() - start) * 1000)
        time.sleep(0.15)
    median, p90 = percentiles(latencies)
    row(f"{label}: key to screen via tmux, median", f"{median:.1f} ms ({KEYS} keys)")
    row(f"{label}: key to screen via tmux, 90th pct.", f"{p90:.1f} ms")
    pane.keys("Escape")


def window(label, words, env, cwd, seconds):
    display = Display(os.path.join(cwd, "display"))
    log = os.path.join(cwd, "latency.log")
    env = {key: value for key, value in env.items() if key != "DISPLAY"}
    program = display.start(words + ["--window"], cwd=cwd, env=dict(env, VX_WINDOW_LATENCY_LOG=log))
    try:
        win = display.window(program, 30)
        time.sleep(22)  # past the title to the instructions
        win.focus()
        win.keys("Return")
        for answer in ("0", "n"):
            time.sleep(0.5)
            win.type(answer)
            win.keys("Return")
        time.sleep(0.5)
        win.keys("Return")
        time.sleep(3)
        cpu, wakes = idle_figures(program.pid, seconds)
        row(f"{label}: CPU, a level-1 piece falling", f"{cpu:.3f} % of a core")
        row(f"{label}: wake-ups meanwhile", f"{wakes:.1f} a second")
        with open(log, "w"):
            pass
        for i in range(KEYS):
            win.keys("Left" if i % 2 == 0 else "Right")
            time.sleep(0.2)
        pending, latencies = None, []
        with open(log) as f:
            for line in f:
                kind, ns = line.split()
                if kind == "key" and pending is None:
                    pending = int(ns)
                elif kind == "present" and pending is not None:
                    latencies.append((int(ns) - pending) / 1e6)
                    pending = None
        if len(latencies) < KEYS // 2:
            row(f"{label}: key to frame", f"{len(latencies)} frames for {KEYS} keys", "-", "not measured")
        else:
            median, p90 = percentiles(latencies)
            row(f"{label}: key to frame, median", f"{median:.2f} ms ({len(latencies)} keys)")
            row(f"{label}: key to frame, 90th pct.", f"{p90:.2f} ms")
    finally:
        display.stop()


def main(windows_build, linux_build, seconds):
    exe = os.path.abspath(os.path.join(windows_build, "virxanel.exe"))
    linux = os.path.abspath(os.path.join(linux_build, "virxanel"))
    work = tempfile.mkdtemp(prefix="vx-windows-bench-")
    prefix = os.path.join(work, "prefix")
    make_prefix(prefix)
    wine_env = quiet_env(prefix)
    terminal = Terminal(os.path.join(work, "tmux"))
    try:
        for label, words, env in (("Terminal", [linux, "--mute"], {}),
                                  ("Windows console (wine)", [WINE, exe, "--mute"], wine_env)):
            cwd = os.path.join(work, label.split()[0])
            os.makedirs(cwd, exist_ok=True)
            console(label, terminal, words, env, cwd, seconds)
        server = wineserver_pid()
        if server:
            cpu, wakes = idle_figures(server, seconds)
            row("  wine's server meanwhile", f"{cpu:.3f} %, {wakes:.1f} wake-ups/s")
        for label, words, env in (("Window", [linux, "--mute"], {}),
                                  ("Windows window (wine)", [WINE, exe, "--mute"], wine_env)):
            cwd = os.path.join(work, label.split()[0] + "-window")
            os.makedirs(cwd, exist_ok=True)
            window(label, words, env, cwd, seconds)
    finally:
        terminal.stop()
        stop_prefix(prefix)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else 10.0)
