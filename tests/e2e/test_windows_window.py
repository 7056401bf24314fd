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

from drivers.poll import wait_until
from drivers.xvfb import Display, Expected, Picture, rendered
from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "windows")
REPLAYS = os.path.join(os.path.dirname(HERE), "replays")
SCALE = 2  # the largest whole scale of 720x400 on a 1600x1000 display


def on_windows(programs, display, cwd, *args):
    """The Windows program in its window on `display` (not the prefix's own)."""
    env = {key: value for key, value in programs.env.items() if key != "DISPLAY"}
    program = display.start(programs.windows("--window", "--mute", *args), cwd=cwd, env=env)
    return display.window(program, 30), program


def on_linux(programs, display, cwd, *args):
    program = display.start(programs.linux_program("--window", "--mute", *args), cwd=cwd)
    return display.window(program, 30), program


def tool(programs):
    return os.path.join(programs.tools, "render_screen_tool")


def final_screen(programs, recording, tmp_path):
    """The whole screen the recording ends on, as the renderer draws it, at
    the windows' scale."""
    frame = tmp_path / "final.ppm"
    subprocess.run([tool(programs), "replay", recording, str(frame), str(tmp_path / "final.txt")], check=True,
                   capture_output=True)
    return Expected("the end of " + os.path.basename(recording), Picture.read(frame), 1, 1, 25, 80, SCALE)


def text(programs, tmp_path, row, col, fg, bg, words):
    """`words` where the game writes them, as the renderer draws them."""
    source = rendered(tool(programs), tmp_path / "text.ppm", "text", row, col, fg, bg, words)
    return Expected(repr(words), source, row, col, 1, len(words), SCALE)


def still(window, seconds=0.6, limit=30.0):
    """The window's picture once it has not changed for `seconds`."""
    shots = [window.shot(), time.monotonic()]

    def settled():
        now = window.shot()
        if now != shots[0]:
            shots[:] = [now, time.monotonic()]
        return time.monotonic() - shots[1] >= seconds
    assert wait_until(settled, limit, 0.1), "the window's picture did not settle"
    return shots[0]


ENDED = "VIRXANEL: the recorded game has ended; press any key to leave"
SCREENS = [
    # the case, its recording, the options, the window's size as it opens
    ("instructions", os.path.join(FIXTURES, "instructions.vxr"), (), (720 * SCALE, 400 * SCALE)),
    ("options", os.path.join(FIXTURES, "options.vxr"), (), (720 * SCALE, 400 * SCALE)),
    ("junk_rows", os.path.join(REPLAYS, "junk_rows.vxr"), (), (720 * SCALE, 400 * SCALE)),
    ("high_score_name", os.path.join(REPLAYS, "high_score_name.vxr"), (), (720 * SCALE, 400 * SCALE)),
    # 720x540 at 4:3: twice that is too tall for the display's 1000 rows.
    ("instructions at 4:3", os.path.join(FIXTURES, "instructions.vxr"), ("--aspect", "4:3"), (720, 540)),
]


@pytest.mark.timeout(180)
@pytest.mark.parametrize("name,recording,options,size", SCREENS, ids=[s[0] for s in SCREENS])
def test_the_picture_is_the_linux_windows_pixel_for_pixel(linux_programs, display, tmp_path, name, recording,
                                                          options, size):
    (tmp_path / "linux").mkdir()
    (tmp_path / "windows").mkdir()
    linux_display = Display(tmp_path / "linux-display")
    try:
        args = ("--replay", recording, "--speed", "8", *options)
        linux, _ = on_linux(linux_programs, linux_display, tmp_path / "linux", *args)
        windows, _ = on_windows(linux_programs, display, tmp_path / "windows", *args)
        assert windows.size() == linux.size() == size
        # The recorded game's end is told in the title, the screen left as it is.
        for window, where in ((linux, "on Linux"), (windows, "under wine")):
            window.wait_title(lambda title: title == ENDED, f"the end of the recorded game {where}", 60)
        if options:
            seen_on_linux, seen_under_wine = still(linux), still(windows)
        else:
            want = final_screen(linux_programs, recording, tmp_path)
            seen_on_linux = linux.wait_shows(want, 60)
            seen_under_wine = windows.wait_shows(want, 60)
        if seen_under_wine != seen_on_linux:
            raise AssertionError("the window under wine is not the Linux window's (screenshots: %s, %s)" % (
                windows.keep(seen_under_wine, name + " under wine"), linux.keep(seen_on_linux, name + " on Linux")))
    finally:
        linux_display.stop()


@pytest.mark.timeout(240)
def test_a_whole_game_played_with_keys(linux_programs, display, run_dir, tmp_path):
    window, program = on_windows(linux_programs, display, run_dir)
    window.wait_shows(text(linux_programs, tmp_path, 20, 29, 7, 1, "Press any Key to Continue"), 90)
    # Keys typed while the page is drawn are not taken: once it is all
    # there, the key that leaves it answers the skill level (1); then no
    # junk rows and no erasing, up to the ready line.
    still(window)
    window.focus()
    window.keys("Return")
    for answer in ("0", "n"):
        time.sleep(0.5)
        window.type(answer)
        window.keys("Return")
    options = rendered(tool(linux_programs), tmp_path / "options.ppm", "options")
    window.wait_shows(Expected("the ready line", options, 1, 1, 25, 80, SCALE), 30)
    window.keys("Return")
    prompt = text(linux_programs, tmp_path, 18, 1, 7, 0, "ENTER NAME (8 LETTERS)")

    def asked():
        if prompt.seen_in(window.shot()):
            return True
        window.keys("Left", "Up", "space")
        return False
    assert wait_until(asked, 120, 0.3), "the game did not end"
    window.type("GDI")
    window.keys("Return")
    window.wait_shows(text(linux_programs, tmp_path, 14, 30, 7, 0, "  PLAY AGAIN (Y/N)  "), 30)
    window.keys("n")
    assert program.wait_exit(20) == 0
    first = (run_dir / "HIGHSCOR").read_bytes().split(b"\r\n")[0]
    assert first.endswith(b',"GDI"') and int(first.split(b",")[0]) > 0, first


@pytest.mark.timeout(120)
def test_full_screen_f12_and_closing(linux_programs, display, run_dir, tmp_path):
    recording = os.path.join(FIXTURES, "instructions.vxr")
    want = final_screen(linux_programs, recording, tmp_path)
    window, program = on_windows(linux_programs, display, run_dir, "--replay", recording, "--speed", "8")
    window.wait_shows(want, 60)
    window.focus()

    # Alt+Enter: the whole display, the picture at the same scale in its
    # middle and black around it; again: the window as it was.
    placed = window.size()
    window.keys("alt+Return")
    assert wait_until(lambda: window.size() == (1600, 1000), 10), f"not full screen: {window.size()}"
    whole = window.wait_shows(Expected("the picture in the middle", want.picture, 1, 1, 50, 160, 1, at=(80, 100)),
                              10)
    assert whole.pixel(10, 10) == "#000000" and whole.pixel(1590, 990) == "#000000"
    window.keys("alt+Return")
    assert wait_until(lambda: window.size() == placed, 10), f"not back: {window.size()} for {placed}"

    # F12: the screen on view as a picture of 720x400 in the current folder.
    window.keys("F12")
    saved = run_dir / "virxanel-0001.png"
    assert wait_until(saved.exists, 10), "F12 saved no picture"
    assert Picture.read(saved) == want.picture.sampled(SCALE), "the picture is not the screen on view"

    # Closing the window ends the game as a hang-up ends it in a terminal.
    window.close()
    assert program.wait_exit(20) == 129
