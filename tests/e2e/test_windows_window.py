"""The Windows program in its window (GDI), under wine on an X display of
the test's own: the picture, pixel for pixel, the Linux window's on the
same screens; a whole game played with keys; full screen; F12's picture;
closing the window."""
# One case at a time: wine gives the keys of every display to one foreground
# window of all the programs of a prefix.

import os
import subprocess
import time

import pytest

from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)
from windows.wine import WINE
from windows.xvfb import Display, Picture

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "windows")
REPLAYS = os.path.join(os.path.dirname(HERE), "replays")
SCALE = 2  # the largest whole scale of 720x400 on a 1600x1000 display


@pytest.fixture
def displays():
    opened, started = [], []

    def open_display():
        display = Display(1600, 1000)
        opened.append(display)
        return display

    def start(display, command, cwd, env):
        run_env = dict(os.environ)
        run_env.update(env)
        run_env.update(display.env)
        process = subprocess.Popen(command, cwd=str(cwd), env=run_env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        started.append(process)
        return process

    yield open_display, start
    for process in started:
        if process.poll() is None:
            process.kill()
        process.wait(10)
    for display in opened:
        display.close()


def windows_game(programs, displays, cwd, *args):
    open_display, start = displays
    display = open_display()
    process = start(display, [WINE, programs.exe, "--window", "--mute", *args], cwd, programs.env)
    return display.window(), process


def linux_game(programs, displays, cwd, *args):
    open_display, start = displays
    display = open_display()
    process = start(display, [programs.linux, "--window", "--mute", *args], cwd, {"SDL_AUDIODRIVER": "dummy"})
    return display.window(), process


def scaled(data):
    """A 720x400 frame, raw RGBA or a PPM, as a picture at the windows'
    scale."""
    step = 4
    if data[:2] == b"P6":
        fields = data.split(maxsplit=4)
        assert fields[1:4] == [b"720", b"400", b"255"], fields[1:4]
        data, step = fields[4], 3
    rgb = bytearray()
    for y in range(400 * SCALE):
        for x in range(720):
            i = ((y // SCALE) * 720 + x) * step
            rgb += bytes(data[i:i + 3]) * SCALE
    return Picture(720 * SCALE, 400 * SCALE, bytes(rgb))


def render_tool(programs, tmp_path, *args):
    """The frame that render_screen_tool of the Linux build draws."""
    tool = os.path.join(programs.tools, "render_screen_tool")
    out = str(tmp_path / ("frame.rgba" if args[0] == "replay" else "frame.ppm"))
    subprocess.run([tool, *args[:-1], out, *args[-1:]] if args[0] == "replay" else [tool, *args, out], check=True)
    with open(out, "rb") as f:
        return scaled(f.read())


def frame(programs, tmp_path, *args):
    return render_tool(programs, tmp_path, *args)


def replay_frame(programs, recording, tmp_path):
    return render_tool(programs, tmp_path, "replay", recording, str(tmp_path / "final.txt"))


def wait_for_picture(window, want, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    shown = None
    while time.monotonic() < deadline:
        shown = window.picture()
        if shown == want:
            return shown
        time.sleep(0.2)
    path = f"/tmp/vx-{what.replace(' ', '-')}-{os.getpid()}.png"
    shown.save(path)
    raise AssertionError(f"the window never showed {what}: {shown.differing(want)} pixels differ (it shows {path})")


def wait_until_still(window, still=0.6, timeout=30.0):
    """The window's picture once it has not changed for `still` seconds."""
    deadline = time.monotonic() + timeout
    last, since = window.picture(), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = window.picture()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= still:
            return now
    raise AssertionError(f"the window's picture did not settle within {timeout} s")


def region(picture, row, col, rows, cols):
    """The cells row..row+rows-1, col..col+cols-1 of a picture at SCALE."""
    x0, y0 = (col - 1) * 9 * SCALE, (row - 1) * 16 * SCALE
    w, h = cols * 9 * SCALE, rows * 16 * SCALE
    out = bytearray()
    for y in range(y0, y0 + h):
        i = (y * picture.width + x0) * 3
        out += picture.rgb[i:i + w * 3]
    return bytes(out)


def wait_for_text(window, expected, row, col, length, what, timeout=60.0):
    want = region(expected, row, col, 1, length)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if region(window.picture(), row, col, 1, length) == want:
            return
        time.sleep(0.2)
    path = f"/tmp/vx-{what.replace(' ', '-')}-{os.getpid()}.png"
    window.picture().save(path)
    raise AssertionError(f"the window never showed {what} (it shows {path})")


SCREENS = [
    ("instructions", os.path.join(FIXTURES, "instructions.vxr")),
    ("options", os.path.join(FIXTURES, "options.vxr")),
    ("junk_rows", os.path.join(REPLAYS, "junk_rows.vxr")),
    ("high_score_name", os.path.join(REPLAYS, "high_score_name.vxr")),
]


@pytest.mark.timeout(180)
@pytest.mark.parametrize("name,recording", SCREENS, ids=[s[0] for s in SCREENS])
def test_the_picture_is_the_linux_windows_pixel_for_pixel(linux_programs, displays, tmp_path, name, recording):
    want = replay_frame(linux_programs, recording, tmp_path)
    (tmp_path / "linux").mkdir()
    (tmp_path / "windows").mkdir()
    linux, _ = linux_game(linux_programs, displays, tmp_path / "linux", "--replay", recording, "--speed", "8")
    windows, _ = windows_game(linux_programs, displays, tmp_path / "windows", "--replay", recording, "--speed", "8")
    assert windows.geometry()[2:] == linux.geometry()[2:] == (720 * SCALE, 400 * SCALE)
    on_linux = wait_for_picture(linux, want, f"the end of {name} on Linux")
    on_windows = wait_for_picture(windows, want, f"the end of {name} under wine")
    assert on_windows.differing(on_linux) == 0


@pytest.mark.timeout(240)
def test_a_whole_game_played_with_keys(linux_programs, displays, run_dir, tmp_path):
    window, process = windows_game(linux_programs, displays, run_dir)
    press_any_key = frame(linux_programs, tmp_path, "text", "20", "29", "7", "1", "Press any Key to Continue")
    wait_for_text(window, press_any_key, 20, 29, 25, "the instructions", 90)
    # Keys typed while the page is drawn are not taken: once it is all
    # there, the key that leaves it answers the skill level (1); then no
    # junk rows and no erasing, up to the ready line.
    wait_until_still(window)
    window.keys("Return")
    for answer in ("0", "n"):
        time.sleep(0.5)
        window.type(answer)
        window.keys("Return")
    wait_for_picture(window, frame(linux_programs, tmp_path, "options"), "the ready line", 30)
    window.keys("Return")
    name_prompt = frame(linux_programs, tmp_path, "text", "18", "1", "7", "0", "ENTER NAME (8 LETTERS)")
    deadline = time.monotonic() + 120
    while region(window.picture(), 18, 1, 1, 22) != region(name_prompt, 18, 1, 1, 22):
        assert time.monotonic() < deadline, "the game did not end"
        window.keys("Left", "Up", "space")
        time.sleep(0.3)
    window.type("GDI")
    window.keys("Return")
    play_again = frame(linux_programs, tmp_path, "text", "14", "30", "7", "0", "  PLAY AGAIN (Y/N)  ")
    wait_for_text(window, play_again, 14, 30, 20, "PLAY AGAIN", 30)
    window.keys("n")
    assert process.wait(20) == 0
    with open(run_dir / "HIGHSCOR", "rb") as f:
        first = f.read().split(b"\r\n")[0]
    assert first.endswith(b',"GDI"') and int(first.split(b",")[0]) > 0, first


@pytest.mark.timeout(120)
def test_full_screen_f12_and_closing(linux_programs, displays, run_dir, tmp_path):
    recording = os.path.join(FIXTURES, "instructions.vxr")
    want = replay_frame(linux_programs, recording, tmp_path)
    window, process = windows_game(linux_programs, displays, run_dir, "--replay", recording, "--speed", "8")
    wait_for_picture(window, want, "the instructions")

    # Alt+Enter: the whole display, the picture at the same scale in its
    # middle; again: the window as it was.
    placed = window.geometry()
    window.keys("alt+Return")
    deadline = time.monotonic() + 10
    while window.geometry()[2:] != (1600, 1000):
        assert time.monotonic() < deadline, f"not full screen: {window.geometry()}"
        time.sleep(0.1)
    time.sleep(0.5)
    whole = window.picture()
    inside = bytearray()
    for y in range(100, 900):
        i = (y * 1600 + 80) * 3
        inside += whole.rgb[i:i + 1440 * 3]
    assert Picture(1440, 800, bytes(inside)) == want, "the picture is not in the middle of the full screen"
    assert whole.pixel(10, 10) == (0, 0, 0) and whole.pixel(1590, 990) == (0, 0, 0)
    window.keys("alt+Return")
    deadline = time.monotonic() + 10
    while window.geometry() != placed:
        assert time.monotonic() < deadline, f"not back: {window.geometry()} for {placed}"
        time.sleep(0.1)

    # F12: the screen on view as a picture, 720x400, in the current folder.
    window.keys("F12")
    deadline = time.monotonic() + 10
    while not (run_dir / "virxanel-0001.png").exists():
        assert time.monotonic() < deadline, "F12 saved no picture"
        time.sleep(0.1)
    saved = subprocess.run(["convert", str(run_dir / "virxanel-0001.png"), "-depth", "8", "rgb:-"], check=True,
                           capture_output=True).stdout
    small = bytearray()
    for y in range(0, 800, 2):
        for x in range(0, 1440, 2):
            small += bytes(want.pixel(x, y))
    assert saved == bytes(small), "the picture is not the screen on view"

    # Closing the window ends the game as a hang-up ends it in a terminal.
    window.close()
    assert process.wait(20) == 129
