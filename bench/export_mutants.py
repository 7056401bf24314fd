#!/usr/bin/python3
"""Figures of --export on damaged recordings (no test asserts them).

Makes COUNT mutants of the recorded games of tests/replays (a line doubled,
dropped or swapped with the next, a digit of a key record changed, a key's
bytes changed), the same ones on every run, exports each as a GIF, and
tells how many took more than a second, how many were refused, and the
slowest refusal. KEEP=FOLDER keeps the mutants that took more than a second.

Usage: export_mutants.py PROGRAM [COUNT] [JOBS]
"""

import concurrent.futures
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import time

REPLAYS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "replays"
LIMIT_S = 1.0  # the longest an export may take to refuse a recording
GIVE_UP_S = 40.0  # an export still running then is stopped, and counted as slow


def mutate(lines, rng):
    """One change to the lines of a recording, never to its first two."""
    lines = list(lines)
    body = range(2, len(lines))
    at = rng.choice(body)
    kind = rng.randrange(5)
    if kind == 0:
        lines.insert(at, lines[at])
    elif kind == 1:
        del lines[at]
    elif kind == 2 and at + 1 < len(lines):
        lines[at], lines[at + 1] = lines[at + 1], lines[at]
    else:
        keys = [i for i in body if lines[i].startswith("key ")]
        at = rng.choice(keys)
        words = lines[at].split(" ")
        if kind == 3:
            field = rng.randrange(1, 4)
            digits = list(words[field])
            digits[rng.randrange(len(digits))] = str(rng.randrange(10))
            words[field] = "".join(digits).lstrip("0") or "0"
        else:
            words[4] = rng.choice(["0d", "1b", "20", "6e", "79", "0048", "004b", "004d", "0050", "31", "41"])
        lines[at] = " ".join(words)
    return lines


def mutants(count):
    sources = sorted(REPLAYS.glob("*.vxr"))
    texts = [p.read_text().splitlines() for p in sources]
    rng = random.Random(28)
    for n in range(count):
        i = n % len(texts)
        yield f"{sources[i].stem}-{n:05d}.vxr", "\n".join(mutate(texts[i], rng)) + "\n"


def export(program, folder, name, text):
    rec = folder / name
    rec.write_text(text)
    out = folder / (name + ".gif")
    start = time.monotonic()
    try:
        done = subprocess.run([program, "--replay", str(rec), "--export", str(out)], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=GIVE_UP_S)
        status, why = done.returncode, done.stderr.decode(errors="replace").strip()
    except subprocess.TimeoutExpired:
        status, why = None, "still running"
    seconds = time.monotonic() - start
    out.unlink(missing_ok=True)
    return name, text, status, why, seconds


def main():
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    keep = os.environ.get("KEEP")
    slow, refused, slowest_refusal, slowest = [], 0, 0.0, 0.0
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        folder = pathlib.Path(tmp)
        runs = [pool.submit(export, program, folder, name, text) for name, text in mutants(count)]
        for run in concurrent.futures.as_completed(runs):
            name, text, status, why, seconds = run.result()
            slowest = max(slowest, seconds)
            if status != 0:
                refused += 1
                slowest_refusal = max(slowest_refusal, seconds)
            if seconds > LIMIT_S:
                slow.append((seconds, name, why))
                if keep:
                    pathlib.Path(keep).mkdir(parents=True, exist_ok=True)
                    (pathlib.Path(keep) / name).write_text(text)

    def row(a, b, c, d):
        print(f"{a:<62} {b:<30} {c:<18} {d}")

    row(f"Export: mutated recordings over {LIMIT_S:.0f} s, of {count}", f"{len(slow)} ({refused} refused)", "0",
        "met" if not slow else "MISSED")
    row("Export: slowest refusal of a mutated recording", f"{slowest_refusal:.2f} s (slowest export {slowest:.2f} s)",
        f"<= {LIMIT_S:.0f} s", "met" if slowest_refusal <= LIMIT_S else "MISSED")
    for seconds, name, why in sorted(slow, reverse=True)[:5]:
        print(f"  {seconds:6.2f} s  {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
