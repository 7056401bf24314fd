"""F12 in the window saves the screen on view as virxanel-NNNN.png in the
current folder, at the first free number, without a word and without giving
the game a key: the picture is the window's own, pixel for pixel (a
screenshot of the window at scale 2, halved), a file already there is never
replaced, and nothing else is left in the folder."""

import time

import window_steps
from drivers.poll import wait_until
from drivers.xvfb import Picture, differences


def test_f12_saves_the_screen_on_view(program, tool, display, run_dir, tmp_path):
    screens = window_steps.GameScreens(tool("render_screen_tool"), tmp_path)
    (run_dir / "virxanel-0001.png").write_text("keep")
    game = display.start([program, "--window"], cwd=run_dir)
    window = display.window(game)
    window.wait_shows(screens.instructions, 30)
    window.focus()
    time.sleep(0.3)
    window.keys("F12")
    window.keys("F12")
    saved = [run_dir / ("virxanel-%04d.png" % n) for n in (2, 3)]
    assert wait_until(lambda: saved[1].is_file() and saved[1].stat().st_size, 5), \
        "F12 twice saved no virxanel-0003.png: %s" % sorted(p.name for p in run_dir.iterdir())
    assert (run_dir / "virxanel-0001.png").read_text() == "keep", "F12 replaced virxanel-0001.png"

    # The window still shows the instructions page: F12 gave the game no key.
    shot = window.wait_shows(screens.instructions, 5)
    halved = shot.crop(0, 0, 1440, 800).sampled(2)
    for path in saved:
        picture = Picture.read(path)
        assert (picture.width, picture.height) == (720, 400), \
            "%s is %dx%d, not 720x400" % (path.name, picture.width, picture.height)
        assert picture == halved, "%s is not the window's picture: %s (the window: %s)" % (
            path.name, differences(picture, halved), window.keep(shot, "window"))
    left = sorted(p.name for p in run_dir.iterdir()
                  if p.name not in ("HIGHSCOR", "virxanel-0001.png", "virxanel-0002.png", "virxanel-0003.png"))
    assert not left, "F12 left files behind: %s" % left
    assert game.output() == "", "F12 said something: %s" % game.output()
    window.close()
    assert game.wait_exit(5) == 129, "closing the window gave exit status %s, not 129; %s" % (
        game.exit_status(), game.told())
