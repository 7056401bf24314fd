"""Recorded games on the page: the games of tests/replays dropped on it and
linked, watched at every speed (one changed half-way) to the screens and
scores they end on, without writing the stored table; a picture saved;
what is no recording, in a file or a link, refused on one line."""

# xdist: -n 3 --dist loadgroup

# The cases come longest first, so that the three workers (each taking the
# next case as it is free) share them out evenly.

import base64
import gzip
import pathlib
import re
import time

import pytest

from drivers.chromium import downloaded, png_pixels

REPLAYS = pathlib.Path(__file__).resolve().parent.parent / "replays"
# A table of ten records, as the game writes one.
TABLE = '9,"KEEP"\r\n' * 10


def expectation(name):
    """The score and the 25 rows (CP437 codes as characters) that a recorded
    game of tests/replays ends on."""
    score, rows = None, []
    for line in (REPLAYS / (name + ".expect")).read_bytes().split(b"\n"):
        if line.startswith(b"score "):
            score = int(line[6:])
        elif line.startswith(b"row "):
            row = re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), line[4:])
            rows.append(row.replace(b"\\\\", b"\\").decode("latin1"))
    return score, rows


def watch_dropped(page, name, speed, change=None):
    """The recorded game `name` dropped on the page at `speed` (changed to
    `change` two seconds in, when given) and watched to its end: the rows
    on view then."""
    data = (REPLAYS / (name + ".vxr")).read_bytes()
    page.set_speed(speed)

    def drop():
        page.drop_file(name + ".vxr", data)
        if change:
            time.sleep(2)
            page.set_speed(change)
    return page.watch_replay(drop, "%s.vxr at %dx%s" % (name, speed, " then %dx" % change if change else ""))


def opened_page(browser, site, downloads=None):
    page = browser(1200, 800, downloads=downloads)
    page.open(site)
    page.wait(lambda: page.state("frames") > 0, "the page shows nothing")
    return page


# Links that hold no recording, and why: a gzip that would unpack past what
# a recording may hold (read no further than that), and a damaged one.
NOT_LINKS = [
    ("bomb", base64.urlsafe_b64encode(gzip.compress(b"VIRXANEL recording 1\n" + bytes(5 * 1024 * 1024)))
     .decode().rstrip("="), "larger than 4 MiB"),
    ("damaged", "AAAA", ""),
]


@pytest.mark.parametrize("name,fragment,why", NOT_LINKS, ids=[case[0] for case in NOT_LINKS])
def test_a_link_that_is_no_recording_is_refused(browser, site, name, fragment, why):
    # The page tells it, and plays a game instead.
    page = browser(1200, 800)
    page.open(site + "#replay=" + fragment)
    page.wait(lambda: page.message().startswith("VIRXANEL cannot replay the link") and why in page.message(),
              lambda: "the %s link is not refused: %r" % (name, page.message()))
    page.wait_for("Press any Key to Continue", 60)


def test_a_link_to_the_game_and_its_picture(browser, site, tmp_path):
    page = opened_page(browser, site, downloads=tmp_path)
    page.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": site.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    final = watch_dropped(page, "level_advance", 8)

    # A link to the game on view, copied, and opened in a new page.
    page.share("Copy a link to this game")
    link = page.wait(page.clipboard, "the link is not copied")
    assert link.startswith(site + "#replay=") and len(link) <= 4000, \
        "the link does not carry the game in its fragment (%d characters): %s" % (len(link), link[:80])
    page.driver.switch_to.new_window("tab")
    page.open(link)
    page.wait(lambda: page.script("return typeof vxPage === 'object' && vxPage.replaying;"),
              "the link does not open the game in a new page", 30)
    page.set_speed(8)
    page.wait_ended(120)
    assert page.shown() == final, page.failure("the link does not replay the game to the same final screen")

    # A picture of the screen, as a PNG download.
    page.share("Save picture")
    path = downloaded(tmp_path, r"virxanel-\d{8}-\d{6}\.png")
    assert path, "Save picture downloads no PNG: %r" % sorted(p.name for p in tmp_path.iterdir())
    size, pixels = png_pixels(path)
    assert size == (720, 400) and pixels == page.canvas(), "the PNG does not hold the picture on view, 720x400"


def test_the_picture_saved_at_four_by_three(browser, site, tmp_path):
    # At 4:3 the saved picture is 720x540, as --export makes it at 4:3,
    # whatever the tab shows: each row the picture row nearest it, here
    # from a canvas of 1080 rows (ratio 2), each picture row 2 or 3 of them.
    page = browser(1200, 800, downloads=tmp_path)
    page.expected_noise.append("willReadFrequently")  # the test reads the canvas back, as the page never does
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 1200, "height": 800, "deviceScaleFactor": 2, "mobile": False})
    page.open(site)
    page.wait(lambda: page.state("frames") > 0, "the page shows nothing")
    page.driver.find_element("id", "aspect").click()
    page.wait(lambda: page.layout()["rows"] == 1080, lambda: "the canvas is not 1080 rows: %r" % page.layout())
    watch_dropped(page, "level_advance", 8)
    page.share("Save picture")
    path = downloaded(tmp_path, r"virxanel-\d{8}-\d{6}\.png")
    assert path, "Save picture downloads no PNG: %r" % sorted(p.name for p in tmp_path.iterdir())
    size, pixels = png_pixels(path)
    assert size == (720, 540), "the PNG at 4:3 is %dx%d, not 720x540" % size
    canvas, line = page.canvas(), 720 * 4
    for row in range(540):
        # The first of the canvas rows that show this row's picture row.
        shown = -(-(row * 400 // 540) * 1080 // 400)
        assert pixels[row * line:(row + 1) * line] == canvas[shown * line:(shown + 1) * line], \
            "row %d of the PNG is not picture row %d" % (row, row * 400 // 540)


# The recorded games of the tests at every speed; one has its speed
# changed half-way.
DROPPED = [
    # game, speed, speed from two seconds in
    ("level_advance", 4, None),
    ("level_advance", 1, 8),
    ("junk_rows", 4, None),
    ("high_score_name", 8, None),
]


@pytest.mark.parametrize("name,speed,change", DROPPED)
def test_a_recorded_game_dropped_on_the_page(browser, site, name, speed, change):
    page = opened_page(browser, site)
    page.store_table(TABLE)
    score, rows = expectation(name)
    shown = watch_dropped(page, name, speed, change)
    assert shown == rows, page.failure("it ends on another screen than the recorded game")
    assert shown[0].split()[2] == str(score), page.failure("it ends without the score %s" % score)
    assert page.stored_table() == TABLE, "a replay wrote the stored table"


# What is not a recording, and what the page says of it.
NOT_RECORDINGS = [
    ("big.vxr", b"VIRXANEL recording 1\n" + b"x" * (4 * 1024 * 1024), "it is larger than 4 MiB, which no recording is"),
    ("hello.vxr", b"hello\n", "not a VIRXANEL recording"),
    ("cut.vxr", b"VIRXANEL recording 1\nkey x\n", "damaged recording at line 2"),
]


@pytest.mark.parametrize("name,data,why", NOT_RECORDINGS, ids=[case[0] for case in NOT_RECORDINGS])
def test_a_file_that_is_no_recording_is_refused(browser, site, tmp_path, name, data, why):
    page = opened_page(browser, site)
    runs = page.state("runs")
    path = tmp_path / name
    path.write_bytes(data)
    page.open_file(path)
    told = page.wait(lambda: page.message().startswith("VIRXANEL cannot replay " + name) and page.message(),
                     lambda: "%s is not refused: %r" % (name, page.message()))
    assert why in told and "\n" not in told, "%s is not refused on one line saying %r: %r" % (name, why, told)
    assert page.state("runs") == runs, page.failure("the page does not keep what it showed")
