"""Figures of the sound output, each beside its goal:

    sound_bench.py BENCH_BUILD_FOLDER [RECORDING]

The recorded game (tests/replays/high_score_name by default) is played by
the optimised program through SDL's pulseaudio driver into a PulseAudio
daemon of its own (recorded from its null sink's monitor with parec) and
through SDL's disk driver, each with the output as it is, slow to open
(40 ms, 150 ms) and slow to close (1.5 s), by the shim of the tests. Every
tone of the capture, those that open the output included, is held against
the tones the in-memory machine logs for the recording. Printed:

- tones cut (not as long as their ticks, within 1 %) or lost;
- the one-tick tones' length, median and worst;
- how long each opening of the output took, and how late the first tone of
  each opening began after its place on the schedule (the program's
  VX_AUDIO_LOG), and that lateness less the opening's own time;
- once the replay rests on its last screen and the output has rested, the
  whole process's wake-ups (context switches of all its threads) and CPU
  share over 10 s."""

import concurrent.futures
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
E2E = HERE.parent / "tests" / "e2e"
sys.path.insert(0, str(E2E))
import tone_capture  # noqa: E402
from drivers.pulse import SoundServer, nice_player  # noqa: E402
from drivers.tmux import Terminal  # noqa: E402

REPLAYS = HERE.parent / "tests" / "replays"
FAULTS = [
    ("as is", {}),
    ("opening 40 ms slow", {"VX_TEST_SLOW_OPEN_MS": "40"}),
    ("opening 150 ms slow", {"VX_TEST_SLOW_OPEN_MS": "150"}),
    ("closing 1.5 s slow", {"VX_TEST_SLOW_CLOSE_MS": "1500"}),
]
DRIVERS = ["pulseaudio", "disk"]
REST_SECONDS = 10


def row(figure, measured, goal, ok):
    verdict = "info" if ok is None else "met" if ok else "MISSED"
    print("%-62s %-30s %-18s %s" % (figure, measured, goal, verdict), flush=True)


def built(build, name):
    """A tool of the build: the bench's own, or the tests' in a build with them."""
    for folder in ("bench", "tests"):
        if (build / folder / name).exists():
            return build / folder / name
    raise SystemExit("no %s in %s/bench or %s/tests" % (name, build, build))


def threads_of(pid):
    """Context switches of every thread of the process, and its CPU time in
    clock ticks."""
    switches = 0
    names = []
    for task in pathlib.Path("/proc/%d/task" % pid).iterdir():
        try:
            names.append((task / "comm").read_text().strip())
            for line in (task / "status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        except OSError:
            pass
    fields = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return switches, int(fields[11]) + int(fields[12]), names


def game_pid(shell_pid):
    """The game under the pane's shell (and under env, for the shim)."""
    for _ in range(3):
        children = pathlib.Path("/proc/%d/task/%d/children" % (shell_pid, shell_pid)).read_text().split()
        if not children:
            return None
        shell_pid = int(children[0])
        if pathlib.Path("/proc/%d/comm" % shell_pid).read_text().strip() == "virxanel":
            return shell_pid
    return None


def play(build, recording, driver, fault_env, folder, end_s):
    folder.mkdir(parents=True)
    run = folder / "run"
    run.mkdir()
    out = {}
    server = SoundServer(folder / "pulse") if driver == "pulseaudio" else None
    terminal = Terminal(folder / "tmux")
    capture = None
    try:
        env = {"SDL_AUDIODRIVER": driver, "VX_AUDIO_LOG": str(folder / "audio.log")}
        if server:
            env.update(server.client_env())
            capture = server.record(folder / "capture.raw")
        else:
            env.update(SDL_DISKAUDIOFILE=str(folder / "capture.raw"), SDL_DISKAUDIODELAY="11")
        env.update(fault_env)
        command = [build / "virxanel", "--replay", REPLAYS / (recording + ".vxr")]
        if fault_env:
            command = ["env", "LD_PRELOAD=%s" % built(build, "slow_audio_shim.so")] + command
        started = time.monotonic()
        pane = terminal.run(nice_player(command), cwd=run, env=env)
        pane.wait_for("PLAY AGAIN (Y/N)", end_s + 30)
        # The last tone, and the output's rest after it.
        time.sleep(max(0.0, started + end_s + 3.0 - time.monotonic()))
        pid = game_pid(pane.pid())
        if pid:
            s0, c0, _ = threads_of(pid)
            t0 = time.monotonic()
            time.sleep(REST_SECONDS)
            s1, c1, names = threads_of(pid)
            span = time.monotonic() - t0
            out["wakes"] = (s1 - s0) / span
            out["cpu"] = (c1 - c0) / os.sysconf("SC_CLK_TCK") / span * 100
            out["threads"] = names
        pane.keys("q")
        pane.wait_exit(20)
        time.sleep(0.5)
    except Exception as error:
        out["error"] = "%s: %s" % (type(error).__name__, error)
    finally:
        if capture:
            capture.stop()
        terminal.stop()
        if server:
            server.stop()
    out["openings"] = []
    log = folder / "audio.log"
    if log.exists():
        for line in log.read_text().splitlines():
            words = line.split()
            out["openings"].append({k: int(v) for k, v in zip(words[1::2], words[2::2])})
    out["capture"] = folder / "capture.raw"
    return out


def judge(driver, fault, result, expected):
    name = "%s, %s" % ("PulseAudio" if driver == "pulseaudio" else "disk driver", fault)
    if "error" in result:
        row("Sound: " + name, "not measured", "-", result["error"][:60])
        return
    heard = tone_capture.measure(tone_capture.read_samples(result["capture"]))
    # Every tone, in order: cut when its length is off by more than 1 %.
    matched, cut, lost = tone_capture.count(heard, expected)
    row("Sound: %s: tones cut or lost (of %d)" % (name, len(expected)), "%d cut, %d lost" % (cut, lost),
        "0", cut == 0 and lost == 0)
    one_tick = [length for freq, ticks, length in matched if ticks == 1]
    if one_tick:
        off = max(abs(v / tone_capture.TICK_S - 1) * 100 for v in one_tick)
        row("  one-tick tones, openers included (%d): median" % len(one_tick),
            "%.3f ms (worst %.2f %% off)" % (statistics.median(one_tick) * 1000, off), "54.925 ms +-1 %", off <= 1)
    openings = result["openings"]
    if openings:
        opens = [o["open_ns"] / 1e6 for o in openings if "open_ns" in o]
        late = [o["late_ns"] / 1e6 for o in openings if "late_ns" in o]
        if opens:
            row("  openings (%d): time median / worst" % len(opens),
                "%.1f / %.1f ms" % (statistics.median(opens), max(opens)), "-", None)
        row("  first tone of each opening: late by", ", ".join("%.1f" % v for v in late) + " ms", "-", None)
        if opens and len(opens) == len(late):
            beyond = [l - o for l, o in zip(late, opens)]
            row("  ... beyond the opening's own time, worst", "%.1f ms" % max(beyond), "<= 1 ms", max(beyond) <= 1)
    if "wakes" in result:
        row("  at rest: wake-ups of the whole process", "%.1f a second" % result["wakes"], "<= 3 a second",
            result["wakes"] <= 3)
        row("  at rest: CPU share of one core", "%.3f %%" % result["cpu"], "<= 0.1 %", result["cpu"] <= 0.1)


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    recording = sys.argv[2] if len(sys.argv) > 2 else "high_score_name"
    lines = subprocess.run([built(build, "render_screen_tool"), "tones", REPLAYS / (recording + ".vxr")],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    expected = tone_capture.expected_tones(lines)
    keys = [l.split() for l in (REPLAYS / (recording + ".vxr")).read_text().splitlines() if l.startswith("key ")]
    end_s = max(int(keys[-1][3]) / 1e9, (expected[-1][2] + expected[-1][1]) * tone_capture.TICK_S)
    base = pathlib.Path(tempfile.mkdtemp(prefix="vx_sound_bench_", dir=build))
    base.chmod(0o755)  # the sound server may run as another user
    cases = [(d, f, e) for d in DRIVERS for f, e in FAULTS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
        futures = [pool.submit(play, build, recording, d, e, base / ("%s-%d" % (d, i)), end_s)
                   for i, (d, f, e) in enumerate(cases)]
        results = [f.result() for f in futures]
    for (driver, fault, _), result in zip(cases, results):
        judge(driver, fault, result, expected)
    if os.environ.get("VX_BENCH_KEEP"):
        print("kept %s" % base, file=sys.stderr)
    else:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
