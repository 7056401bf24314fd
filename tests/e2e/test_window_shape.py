"""--aspect 4:3 in the window: the 720x400 picture shown at the 4:3 shape
of the screen text mode was made for, 720x540 times the largest whole scale
that fits, centred on black, and never blurred: the window's picture is the
renderer's, each pixel a solid block of whole pixels (the columns the
scale, the rows 1.35 times it rounded down or up), pixel for pixel. F12
still saves the 720x400 picture; square pixels stay the default."""
# xdist: -n 4

import pytest

import window_steps
from drivers.poll import Timeout, wait_until
from drivers.xvfb import CELL_H, CELL_W, Display, Picture, differences

# The instructions page, framed in rows 1..22 and columns 10..71; its
# letters on row 3, columns 32..48, are drawn in random colours.
FRAME = (1, 10, 22, 62)
NAME = (3, 32, 17)


def edge(i, source, shown):
    """Where picture pixel `i` begins on an axis `source` long shown `shown` long."""
    return -(-i * shown // source)


def part(picture, at, size, cells, masks=()):
    """The cells (row, col, rows, cols) of the screen that `picture` shows
    with its corner at `at`, `size` large, the masked cells (row, col,
    length) blacked: the piece that a window and the renderer must agree on."""
    width, height = size

    def x_of(col):
        return at[0] + edge((col - 1) * CELL_W, 720, width)

    def y_of(row):
        return at[1] + edge((row - 1) * CELL_H, 400, height)
    row, col, rows, cols = cells
    x0, y0 = x_of(col), y_of(row)
    cut = picture.crop(x0, y0, x_of(col + cols) - x0, y_of(row + rows) - y0)
    boxes = [(x_of(mcol) - x0, y_of(mrow) - y0, x_of(mcol + length) - x_of(mcol), y_of(mrow + 1) - y_of(mrow))
             for mrow, mcol, length in masks]
    return cut.blacked(boxes) if cut else None


# The window's room, where the picture goes and how large it is there.
PLACES = [
    # what, the window's size (None: as it opens), the picture's place and size
    pytest.param(None, (0, 0), (1440, 1080), id="as it opens: 1440x1080, scale 2"),
    pytest.param((1000, 700), (140, 80), (720, 540), id="resized to 1000x700: 720x540, scale 1, centred"),
    pytest.param((1600, 1200), (80, 60), (1440, 1080), id="resized to 1600x1200: scale 2, centred"),
]


@pytest.fixture
def tall_display(tmp_path):
    """A display of 1920x1200, where a window of 1440x1080 and its frame fit."""
    screen = Display(tmp_path / "display", 1920, 1200)
    yield screen
    screen.stop()


@pytest.mark.timeout(90)
@pytest.mark.parametrize("room,at,size", PLACES)
def test_the_picture_at_four_by_three(program, tool, build, tall_display, run_dir, tmp_path, room, at, size):
    screens = window_steps.GameScreens(tool("render_screen_tool"), tmp_path)
    reference = screens.instructions_picture
    game = tall_display.start([program, "--window", "--aspect", "4:3"], cwd=run_dir)
    window = tall_display.window(game)
    opened = window.size()
    assert opened == (1440, 1080), "the window opened at %dx%d, not 1440x1080" % opened
    if room:
        window.resize(*room)
    wanted = part(reference.stretched(*size), (0, 0), size, FRAME, [NAME])
    seen = []

    def shows():
        seen[:] = [window.shot()]
        return part(seen[0], at, size, FRAME, [NAME]) == wanted
    if not wait_until(shows, 30, 0.2):
        got = part(seen[0], at, size, FRAME, [NAME])
        raise Timeout("the instructions page at 4:3, %dx%d at %s, is not the renderer's stretched: %s "
                      "(screenshot: %s)" % (size[0], size[1], at, differences(got, wanted),
                                            window.keep(seen[0], "not-4-3")))
    shot = seen[0]
    if room is None:
        shot.save_png(build / "window_shape_4_3.png")
    # Black around the picture.
    black = b"\0\0\0"
    if at[0] > 0:
        assert shot.row(at[1] + size[1] // 2, 0, at[0]) == black * at[0], "not black left of the picture"
    if at[1] > 0:
        assert shot.row(at[1] - 1) == black * shot.width, "not black above the picture"

    # F12: the screen as the game made it, 720x400, whatever its shape on view.
    window.focus()
    window.keys("F12")
    saved = run_dir / "virxanel-0001.png"
    assert wait_until(lambda: saved.is_file() and saved.stat().st_size, 5), "F12 saved nothing"
    picture = Picture.read(saved)
    assert (picture.width, picture.height) == (720, 400), "F12 saved %dx%d" % (picture.width, picture.height)
    on_view = shot.crop(at[0], at[1], *size).block_corners(720, 400)
    assert picture == on_view, "F12's picture is not the one on view: %s" % differences(picture, on_view)
    window.close()
    assert game.wait_exit(5) == 129, "closing the window: %s; %s" % (game.exit_status(), game.told())


def test_square_pixels_stay_the_default(program, tool, tall_display, run_dir, tmp_path):
    screens = window_steps.GameScreens(tool("render_screen_tool"), tmp_path)
    for args in ([], ["--aspect", "1:1"]):
        game = tall_display.start([program, "--window", *args], cwd=run_dir)
        window = tall_display.window(game)
        assert window.size() == (1440, 800), "%s opened at %dx%d, not 1440x800" % (args or "no --aspect",
                                                                                 *window.size())
        window.wait_shows(screens.instructions, 30)
        window.close()
        assert game.wait_exit(5) == 129, "closing the window: %s; %s" % (game.exit_status(), game.told())
