"""--export end to end: the recorded games of tests/replays made into an
animated GIF and a PNG by the real program, read back by ImageMagick: the
sizes at scale 1 and 2, the sixteen colours, the delays adding up to the
recording's length, and the last frame and the PNG pixel for pixel the
renderer's picture of the screen the replay ends on (render_screen_tool,
from the in-memory console). Then what must fail fails on one line with
exit status 1 and leaves no file behind: damaged, foreign and oversized
recordings, a picture over the high-score file, into a folder, a missing
folder; and an old picture is replaced only by a whole new one."""

import os
import re
import shutil
import subprocess

import pytest

import steps
from conftest import REPO
from drivers.xvfb import Picture, differences
from scores import DEFAULT_TABLE

REPLAYS = REPO / "tests" / "replays"
GOOD = REPLAYS / "high_score_name.vxr"
# The text mode's sixteen colours in their order, as the GIF's global palette.
PALETTE = bytes.fromhex("0000000000aa00aa0000aaaaaa0000aa00aaaa5500aaaaaa"
                        "5555555555ff55ff5555ffffff5555ff55ffffff55ffffff")


@pytest.fixture(scope="module", autouse=True)
def imagemagick():
    missing = [name for name in ("convert", "identify", "compare") if shutil.which(name) is None]
    assert not missing, "ImageMagick is missing: %s" % missing


def magick(*words):
    return subprocess.run([str(word) for word in words], capture_output=True, text=True, timeout=60, check=True).stdout


def pixels_apart(picture, reference):
    """How many pixels of `picture` differ from `reference`."""
    done = subprocess.run(["compare", "-metric", "AE", str(picture), str(reference), "null:"],
                          capture_output=True, text=True, timeout=60)
    return done.stderr.strip()


def length_cs(recording):
    """The hundredths of a second a recording lasts: to its last key, rounded."""
    times = [int(line.split()[3]) for line in recording.read_text().splitlines() if line.startswith("key ")]
    return (times[-1] + 5000000) // 10000000


def frames(gif):
    """Each frame's width, height, left, top and delay."""
    listed = magick("identify", "-format", "%w %h %X %Y %T\n", gif)
    return [tuple(int(n) for n in line.split()) for line in listed.splitlines()]


def size_of(gif):
    """A GIF's width and height, its logical screen's."""
    return magick("identify", "-format", "%W %H\n", gif).splitlines()[0]


def renderers_last_screen(tool, recording, folder):
    """The renderer's picture of the screen `recording` ends on, as a PPM."""
    picture = folder / "reference.ppm"
    subprocess.run([tool("render_screen_tool"), "replay", recording, picture, folder / "reference.txt"],
                   check=True, timeout=60)
    return picture


def exported(program, folder, *args):
    done = steps.without_a_terminal([program, *args], folder, 60, together=True)
    assert done.returncode == 0 and done.out == "", "virxanel %s gave status %d: %s" % (
        " ".join(map(str, args)), done.returncode, done.out)


def frames_beside_the_plain_ones(program, folder, recording, size, *options):
    """`recording` exported as a GIF as it comes and as one with `options`,
    which must be `size` ("W H"): the frames of each (frames())."""
    exported(program, folder, "--replay", recording, "--export", "plain.gif")
    exported(program, folder, "--replay", recording, "--export", "other.gif", *options)
    assert size_of(folder / "other.gif") == size, "%s is not %s" % (" ".join(options), size.replace(" ", "x"))
    return frames(folder / "plain.gif"), frames(folder / "other.gif")


@pytest.fixture
def scores_file(run_dir):
    """A high-score file where the exports run, which none may write."""
    path = run_dir / "HIGHSCOR"
    path.write_bytes(DEFAULT_TABLE)
    yield path
    assert path.read_bytes() == DEFAULT_TABLE, "an export wrote HIGHSCOR"


@pytest.mark.parametrize("game", ["level_advance", "junk_rows"])
def test_a_recorded_game_as_pictures(program, tool, run_dir, scores_file, game):
    recording = REPLAYS / (game + ".vxr")
    reference = renderers_last_screen(tool, recording, run_dir)
    gif = run_dir / (game + ".gif")
    exported(program, run_dir, "--replay", recording, "--export", gif)
    assert size_of(gif) == "720 400", "the GIF is not 720x400"
    count = len(magick("identify", gif).splitlines())
    assert count > 20, "only %d frames" % count
    total = sum(frame[4] for frame in frames(gif))
    assert total == length_cs(recording), "the frames last %d hundredths, the recording %d" % (
        total, length_cs(recording))
    head = gif.read_bytes()[:61]
    assert head[10] == 0xF3, "not a global palette of 16: flags %02x" % head[10]
    assert head[13:61] == PALETTE, "another palette: %s" % head[13:61].hex()
    last = run_dir / "last.png"
    magick("convert", gif, "-coalesce", "-delete", "0--2", last)
    apart = pixels_apart(last, reference)
    assert apart == "0", "the last frame differs from the renderer's last screen in %s pixels" % apart

    png = run_dir / (game + ".png")
    exported(program, run_dir, "--replay", recording, "--export", png)
    apart = pixels_apart(png, reference)
    assert apart == "0", "the PNG differs from the renderer's last screen in %s pixels" % apart


def test_a_larger_scale(program, tool, run_dir, scores_file):
    # Twice the size: the same frames for as long, each rectangle twice as
    # large; a PNG three times as large is the renderer's picture, each pixel
    # a square of nine.
    recording = REPLAYS / "junk_rows.vxr"
    small, large = frames_beside_the_plain_ones(program, run_dir, recording, "1440 800", "--scale", "2")
    doubled = [(2 * w, 2 * h, 2 * x, 2 * y, delay) for w, h, x, y, delay in small]
    assert large == doubled, "--scale 2 has other frames"
    exported(program, run_dir, "--replay", recording, "--export", "large.png", "--scale", "3")
    magick("convert", renderers_last_screen(tool, recording, run_dir), "-sample", "300%", run_dir / "reference.png")
    apart = pixels_apart(run_dir / "large.png", run_dir / "reference.png")
    assert apart == "0", "--scale 3: the PNG differs from the renderer's picture in %s pixels" % apart


def test_at_four_by_three(program, tool, run_dir, scores_file):
    # --aspect 4:3: the GIF 720x540 with the square one's frames for as
    # long, and the PNG at scale 2 the renderer's picture at 1440x1080, each
    # pixel a block of whole pixels, 2 wide and 2 or 3 tall.
    recording = REPLAYS / "junk_rows.vxr"
    square, crt = frames_beside_the_plain_ones(program, run_dir, recording, "720 540", "--aspect", "4:3")
    assert [frame[4] for frame in crt] == [frame[4] for frame in square], "--aspect 4:3 has other frames"
    exported(program, run_dir, "--replay", recording, "--export", "crt.png", "--aspect", "4:3", "--scale", "2")
    png = Picture.read(run_dir / "crt.png")
    wanted = Picture.read(renderers_last_screen(tool, recording, run_dir)).stretched(1440, 1080)
    assert png == wanted, "--aspect 4:3 --scale 2: the PNG is not the renderer's picture in blocks: %s" % (
        differences(png, wanted))


@pytest.fixture
def inputs(run_dir, scores_file):
    """Recordings cut short, damaged, foreign and too large; a folder named
    like a picture, a picture that is the high-score file, an old picture."""
    good = GOOD.read_bytes()
    (run_dir / "cut.vxr").write_bytes(good[:12])
    (run_dir / "bad.vxr").write_bytes(re.sub(rb"(?m)^key ([0-9]*) ", rb"key x ", good))
    (run_dir / "foreign.vxr").write_bytes(b"hello\n")
    with open(run_dir / "huge.vxr", "wb") as huge:
        huge.truncate(5 * 1024 * 1024)
    (run_dir / "adir.gif").mkdir()
    (run_dir / "scores.gif").symlink_to("HIGHSCOR")
    (run_dir / "old.gif").write_bytes(b"old")
    return run_dir


REFUSED = [
    # what, the text of its one line, the arguments
    *[pytest.param("virxanel: %s.vxr: " % damaged, ["--replay", damaged + ".vxr", "--export", "out." + kind],
                   id="a %s recording to a %s" % (damaged, kind.upper()))
      for damaged in ("cut", "bad", "foreign") for kind in ("gif", "png")],
    pytest.param("larger than 4 MiB", ["--replay", "huge.vxr", "--export", "out.gif"], id="a recording too large"),
    pytest.param("No such file or directory", ["--replay", "gone.vxr", "--export", "out.gif"],
                 id="a missing recording"),
    pytest.param("cannot write scores.gif: it is the high-score file", ["--replay", GOOD, "--export", "scores.gif"],
                 id="over the high-score file"),
    pytest.param("Is a directory", ["--replay", GOOD, "--export", "adir.gif"], id="into a folder"),
    pytest.param("No such file or directory", ["--replay", GOOD, "--export", "gone/out.gif"],
                 id="into a missing folder"),
    pytest.param("virxanel: bad.vxr: ", ["--replay", "bad.vxr", "--export", "old.gif"],
                 id="a damaged recording over an old picture"),
]


@pytest.mark.parametrize("text,args", REFUSED)
def test_a_refused_export_leaves_nothing(program, inputs, text, args):
    before = sorted(os.listdir(inputs))
    done = steps.without_a_terminal([program, *args], inputs, 60, together=True)
    assert done.returncode == 1, "exit status %d (%s)" % (done.returncode, done.out)
    assert len(done.out.split("\n")) == 1, "more than one line: %s" % done.out
    assert text in done.out, "the message %r does not say %r" % (done.out, text)
    assert sorted(os.listdir(inputs)) == before, "left files: %s, not %s" % (sorted(os.listdir(inputs)), before)
    assert (inputs / "old.gif").read_bytes() == b"old", "a failed export changed the old picture"


def test_a_killed_session_exports_up_to_where_it_stopped(program, run_dir, scores_file):
    (run_dir / "killed.vxr").write_bytes((REPLAYS / "level_advance.vxr").read_bytes()[:1500])
    exported(program, run_dir, "--replay", "killed.vxr", "--export", "killed.gif")
    count = len(magick("identify", run_dir / "killed.gif").splitlines())
    assert count > 10, "a killed session exported only %d frames" % count


def test_a_whole_new_picture_replaces_the_old(program, inputs):
    exported(program, inputs, "--replay", GOOD, "--export", "old.gif")
    done = subprocess.run(["identify", inputs / "old.gif"], capture_output=True, timeout=60)
    assert done.returncode == 0, "the new picture did not replace the old one: %s" % done.stderr


COMMAND_LINES = [
    # arguments that are not an export, each told on one line with status 2
    ["--export", "out.gif"],
    ["--replay", GOOD, "--export", "out.bmp"],
    ["--replay", GOOD, "--export", "out.gif", "--scale", "5"],
    ["--replay", GOOD, "--scale", "2"],
    ["--replay", GOOD, "--export", "out.gif", "--window"],
    ["--replay", GOOD, "--speed", "3"],
    ["--speed", "2"],
    ["--replay", GOOD, "--export", "out.gif", "--speed", "2"],
]


@pytest.mark.parametrize("args", COMMAND_LINES,
                         ids=[" ".join(GOOD.name if a == GOOD else a for a in args) for args in COMMAND_LINES])
def test_a_wrong_command_line(program, run_dir, args):
    done = steps.without_a_terminal([program, *args], run_dir, 60, together=True)
    assert done.returncode == 2, "exit status %d (%s)" % (done.returncode, done.out)
    assert len(done.out.split("\n")) == 1, "more than one line: %s" % done.out
    made = [name for name in ("out.gif", "out.bmp") if (run_dir / name).exists()]
    assert not made, "made a file: %s" % made
