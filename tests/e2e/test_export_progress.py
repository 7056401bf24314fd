"""The progress of a long --export on standard error: on a terminal one line
rewritten in place (a carriage return before each) and cleared at the end;
where standard error is a file or a pipe, nothing at all."""

import os
import subprocess

import pytest

from recordings import PROGRESS_LINE as LINE, long_export_recording


@pytest.fixture(scope="module")
def long_export(program, tmp_path_factory):
    """A recording whose export takes more than 1.5 s on the build under
    test (a sanitizer build draws far slower than the optimised one)."""
    def export(recording, out):
        return subprocess.run([program, "--replay", recording, "--export", out], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=100)
    return long_export_recording(tmp_path_factory.mktemp("long"), export, 30, 3600)


def export_with_stderr(program, recording, out, kind):
    """Runs the export with standard error a terminal, a file or a pipe;
    its exit status and every byte it wrote there."""
    args = [program, "--replay", recording, "--export", out]
    if kind == "terminal":
        master, slave = os.openpty()
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        written = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal is gone with the program
                break
            if not chunk:
                break
            written += chunk
        os.close(master)
        return proc.wait(timeout=100), written
    if kind == "file":
        log = out.with_suffix(".log")
        with open(log, "wb") as stderr:
            status = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                    timeout=100).returncode
        return status, log.read_bytes()
    done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=100)
    return done.returncode, done.stderr


CASES = [
    # where standard error goes, whether the line shows there
    ("terminal", True),
    ("file", False),
    ("pipe", False),
]


@pytest.mark.parametrize("kind,shown", CASES, ids=[c[0] for c in CASES])
def test_a_long_export_tells_how_far_it_has_come(program, run_dir, long_export, kind, shown):
    out = run_dir / "long.gif"
    status, written = export_with_stderr(program, long_export, out, kind)
    assert status == 0, "the export failed; standard error: %r" % written
    assert out.stat().st_size > 0, "no GIF made"
    if not shown:
        assert written == b"", "standard error as a %s got: %r" % (kind, written)
        return
    matches = list(LINE.finditer(written))
    assert matches, "no progress line on the terminal: %r" % written
    # Nothing but the lines, each after a carriage return, and at the end
    # the last one blanked out and the cursor back at the start of its row.
    last = matches[-1].group(0)[1:]
    assert LINE.sub(b"", written) == b"\r" + b" " * len(last) + b"\r", \
        "the line is not cleared at the end, or something else was written: %r" % written[-300:]
    # The percentages and the seconds only grow, out of one total.
    percents = [int(m.group(1)) for m in matches]
    done = [float(m.group(2)) for m in matches]
    totals = {m.group(3) for m in matches}
    assert percents == sorted(percents) and done == sorted(done), "the progress goes back: %r" % written
    assert len(totals) == 1, "the total changes: %r" % totals
