"""--export on Windows, under wine: the recorded games of tests/replays made
into GIFs and PNGs by the Windows program are the Linux program's, byte for
byte (its own GIF and PNG writers write what giflib and libpng write), at
the scales, shapes and parts asked; what cannot be exported is refused as
on Linux, leaving nothing behind; and a long export tells how far it has
come in the console, and nothing where standard error is a file or a pipe."""
# xdist: -n 3

import os
import shutil
import subprocess
import time

import pytest

from recordings import PROGRESS_LINE, REPLAYS, long_export_recording
from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)

# Each recorded game at least once, each option at least once.
EXPORTS = [
    ("high_score_name", "game.gif", []),
    ("junk_rows", "play.gif", ["--from", "play", "--scale", "2", "--aspect", "4:3"]),
    ("level_advance", "part.gif", ["--from", "5", "--to", "15.5", "--scale", "3"]),
    ("level_advance", "end.png", []),
    ("junk_rows", "at20.png", ["--to", "20", "--scale", "2", "--aspect", "4:3"]),
    ("high_score_name", "large.png", ["--scale", "3"]),
]


def run_linux(programs, *args, cwd):
    return subprocess.run(programs.linux_program(*args), cwd=cwd, capture_output=True, timeout=120,
                          stdin=subprocess.DEVNULL)


@pytest.mark.timeout(240)
@pytest.mark.parametrize("game,out,args", EXPORTS, ids=["%s %s %s" % (e[0], e[1], " ".join(e[2])) for e in EXPORTS])
def test_the_picture_is_the_linux_programs_byte_for_byte(linux_programs, tmp_path, game, out, args):
    for side in ("linux", "windows"):
        (tmp_path / side).mkdir()
        shutil.copy(REPLAYS / (game + ".vxr"), tmp_path / side / "game.vxr")
    words = ["--replay", "game.vxr", "--export", out, *args]
    linux = run_linux(linux_programs, *words, cwd=tmp_path / "linux")
    windows = linux_programs.run_windows(*words, cwd=tmp_path / "windows", timeout=120)
    assert (linux.returncode, linux.stderr) == (0, b""), linux.stderr
    assert (windows.returncode, windows.stderr) == (0, b""), windows.stderr
    want = (tmp_path / "linux" / out).read_bytes()
    got = (tmp_path / "windows" / out).read_bytes()
    assert want[:4] in (b"GIF8", b"\x89PNG"), "the Linux program made no picture"
    first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    assert got == want, "the Windows picture (%d bytes) parts from the Linux one (%d bytes) at byte %d" % (
        len(got), len(want), first)
    # Nothing else is left beside it: its new file has taken its place.
    assert sorted(p.name for p in (tmp_path / "windows").iterdir()) == sorted(["game.vxr", out])


REFUSED = [
    ("a start past the end", "game.vxr", "out.gif", ["--from", "999"]),
    ("no play before the end", "title.vxr", "out.gif", ["--from", "play"]),
    ("into a folder", "game.vxr", "pictures.gif", []),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("what,recording,out,args", REFUSED, ids=[r[0] for r in REFUSED])
def test_what_cannot_be_exported_is_refused_as_on_linux(linux_programs, tmp_path, what, recording, out, args):
    table = b'0,"_______"\r\n' * 10
    told = {}
    for side in ("linux", "windows"):
        folder = tmp_path / side
        folder.mkdir()
        shutil.copy(REPLAYS / "high_score_name.vxr", folder / "game.vxr")
        # A game that ends at the title, before any play.
        header = (REPLAYS / "high_score_name.vxr").read_bytes().split(b"\nkey ")[0]
        (folder / "title.vxr").write_bytes(header + b"\n")
        (folder / "HIGHSCOR").write_bytes(table)
        (folder / "pictures.gif").mkdir()
        words = ["--replay", recording, "--export", out, *args]
        done = (run_linux(linux_programs, *words, cwd=folder) if side == "linux"
                else linux_programs.run_windows(*words, cwd=folder))
        told[side] = (done.returncode, done.stderr.decode())
        assert (folder / "HIGHSCOR").read_bytes() == table, "%s: the high-score file changed" % side
        assert sorted(p.name for p in folder.iterdir()) == ["HIGHSCOR", "game.vxr", "pictures.gif", "title.vxr"], \
            "%s left a file behind" % side
        assert not any((folder / "pictures.gif").iterdir()), "%s wrote into the folder" % side
    assert told["windows"] == told["linux"], what
    assert told["linux"][0] == 1 and told["linux"][1].count("\n") == 1, told["linux"]


@pytest.fixture(scope="module")
def long_export(programs, tmp_path_factory):
    """A recording whose export takes the Windows program more than 1.5 s."""
    def export(recording, out):
        return programs.run_windows("--replay", recording, "--export", out, timeout=120)
    return long_export_recording(tmp_path_factory.mktemp("long"), export, 900, 3600 * 2)


@pytest.mark.timeout(180)
def test_a_long_export_tells_how_far_it_has_come_in_the_console(programs, terminal, run_dir, long_export):
    pane = terminal.run(programs.windows("--replay", long_export, "--export", "long.gif"), cwd=run_dir,
                        env=programs.env)
    seen = []
    while pane.exit_status() is None:
        seen += [m.group(0) for m in PROGRESS_LINE.finditer(("\r" + pane.screen()).encode())]
        time.sleep(0.1)
    assert pane.exit_status() == 0, pane.screen()
    assert seen, "no progress line in the console; the screen:\n" + pane.screen()
    percents = [int(PROGRESS_LINE.match(line).group(1)) for line in seen]
    assert percents == sorted(percents), "the progress goes back: %r" % seen
    assert "exporting" not in pane.screen(), "the line is not cleared at the end:\n" + pane.screen()
    assert (run_dir / "long.gif").read_bytes()[:6] == b"GIF89a"


@pytest.mark.timeout(120)
@pytest.mark.parametrize("kind", ["file", "pipe"])
def test_a_long_export_tells_nothing_where_no_one_watches(programs, run_dir, long_export, kind):
    args = programs.windows("--replay", long_export, "--export", run_dir / "long.gif")
    env = dict(os.environ, **programs.env)
    if kind == "file":
        with open(run_dir / "stderr", "wb") as stderr:
            status = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stderr=stderr, timeout=100).returncode
        written = (run_dir / "stderr").read_bytes()
    else:
        done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=100)
        status, written = done.returncode, done.stderr
    assert status == 0, written
    assert written == b"", "standard error as a %s got: %r" % (kind, written[-300:])
