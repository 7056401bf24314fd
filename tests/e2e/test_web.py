"""The game in a browser tab: headless Chromium plays the page that `make
web` builds, with real key events. The instructions page of a page opened
with ?seed=1 holds exactly the bytes that the renderer draws natively from
the in-memory console (render_screen_tool)."""

# xdist: -n 2 --dist loadgroup

import subprocess
import time

import pytest
from selenium.webdriver.common.keys import Keys

from drivers.poll import wait_until

# The buttons that the play-again question offers.
SHARING = ["Save this game", "Copy a link to this game", "Save picture"]
# What the page offers from its first screen on.
ALWAYS = ["Sound", "High scores", "Open a game"]

# localStorage full: the high-score file refused, as a browser refuses it.
FULL_STORAGE = """
(() => {
  const own = Storage.prototype.setItem;
  Storage.prototype.setItem = function (name, value) {
    if (name === 'virxanel.HIGHSCOR' && window.storageFull)
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return own.call(this, name, value);
  };
})();
"""


def desktop(page, width, height, ratio):
    """The tab as a desktop screen shows it: `width` x `height` CSS pixels
    at `ratio` device pixels each, with a mouse."""
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})


def answer_options(page):
    """From the instructions page to the first falling piece: level 1, no
    junk rows, the well kept from level to level; the rows on view then."""
    page.keys(Keys.ENTER)
    page.wait_for("Number of initial junk rows")
    page.keys("0", Keys.ENTER, "n", Keys.ENTER)
    page.wait_for("Ready or Not...Press Enter!")
    page.keys(Keys.ENTER)
    return page.wait_for("HIGH SCORES")


def landed_at_wall(rows):
    """A piece lies at the well's left wall (screen column 30, rows 17 to 20)
    and the score is no longer 0."""
    at_wall = any(line[29] == "\xb1" for line in rows[16:20])
    scored = rows[0].startswith("SCORE = ") and rows[0][8:].split()[0] not in ("0", "")
    return at_wall and scored


@pytest.mark.xdist_group("game")
def test_a_game_on_the_page(browser, site, tool, tmp_path):
    instructions = tmp_path / "instructions.rgba"
    subprocess.run([tool("render_screen_tool"), "instructions", instructions], check=True, timeout=60)
    page = browser(1600, 1000)
    page.open(site + "?seed=1")

    # The instructions page, pixel for pixel as the native renderer draws
    # it (the canvas may show it a frame or more after its text is in place).
    page.wait_for("Press any Key to Continue", 60)
    expected = instructions.read_bytes()
    canvas = wait_until(lambda: (lambda shown: shown if shown == expected else None)(page.canvas()), 5) or \
        page.canvas()
    assert len(canvas) == 720 * 400 * 4, "the canvas is not 720x400: %d bytes" % len(canvas)
    assert canvas == expected, page.failure("the canvas does not hold exactly the renderer's instructions page")
    at = page.layout()
    assert at["scale"] == at["scaleY"] and at["scale"] >= 2 and at["scale"] == int(at["scale"]) and \
        at["pixelated"] == "pixelated", \
        "the canvas is not scaled by a whole number of device pixels, pixelated: %r" % at

    # A desktop shows no touch controls, and nothing to share while a game is
    # played; the high scores and a game to open are there from the start.
    assert page.controls_on_view() == [], "a desktop page shows on-screen controls: %r" % page.controls_on_view()
    assert page.share_on_view() == [], "something to share before a game has ended: %r" % page.share_on_view()
    tools = page.buttons_on_view("#tools button")
    assert all(name in tools for name in ALWAYS), "the first screen does not offer %r: %r" % (ALWAYS, tools)
    # Browsers let sound start only after a key or a click: none is made sooner.
    assert page.audio()[0] == "none", "an audio output is opened before the first key"

    # Options, then a piece steered to the left wall and dropped.
    answer_options(page)
    assert page.audio()[1] > 0, "a key did not start the audio output"
    page.keys(*([Keys.ARROW_LEFT] * 10), Keys.SPACE)
    page.wait(lambda: landed_at_wall(page.shown()), "cursor left and the space bar land no piece at the left wall")
    assert page.state("samplesSent") > 0, "the landing's tones do not reach the speaker"

    # Escape, a new high score under a name (Backspace mends a typo), and N.
    page.keys(Keys.ESCAPE)
    page.wait_for("ENTER NAME (8 LETTERS)")
    page.keys(*"WebTesx", Keys.BACKSPACE, "t", Keys.ENTER)
    page.wait_for("PLAY AGAIN (Y/N)")
    offered = page.wait(page.share_on_view, "the play-again question offers nothing to share")
    assert offered == SHARING, "the play-again question offers %r" % offered
    assert page.controls_on_view() == [], "on-screen keys on a desktop: %r" % page.controls_on_view()
    page.keys("n")
    page.wait_ended()
    assert "play again" in page.caption().lower(), "the page does not offer to start again: %r" % page.caption()
    records = (page.stored_table() or "").split("\r\n")
    assert len(records) == 11 and records[-1] == "" and '"WebTest"' in records[0], \
        "localStorage does not hold the ten records, the new one first: %r" % records[:2]
    score = records[0].split(",")[0]

    # A key starts the program again from the title.
    frames = page.state("frames")
    page.keys("x")
    page.wait(lambda: page.state("runs") == 2 and not page.state("ended") and page.state("frames") > frames,
              "a key after the end does not play again")

    # Reloaded, the page reads the stored table back.
    page.driver.refresh()
    page.wait_for("Press any Key to Continue", 60)
    table = "\n".join(answer_options(page))
    assert "WebTest" in table and (" %s " % score) in table, page.failure("the table does not show the stored score")


@pytest.mark.xdist_group("settings")
def test_the_sound_switch(browser, site):
    # Off, the page closes its audio output and opens none, and that is
    # remembered; on again, the sound comes back.
    page = browser(1000, 700)
    page.open(site)
    page.wait_for("Press any Key to Continue", 60)
    page.keys(Keys.ENTER)
    page.wait(lambda: page.audio()[1] > 0, "a key did not open the audio output")
    page.sound_switch()
    assert page.sound() == ["false", "off", "none"], "the switch did not turn the sound off: %r" % page.sound()
    page.driver.refresh()
    page.wait_for("Press any Key to Continue", 60)
    page.keys(Keys.ENTER)
    page.wait_for("Skill level")
    assert page.sound() == ["false", "off", "none"], "the switch is not remembered: a key opened %r" % page.sound()
    page.sound_switch()
    page.wait(lambda: page.audio()[1] > 0 and page.sound()[:2] == ["true", "on"],
              lambda: "switched on, the audio output does not open: %r" % page.sound())


@pytest.mark.xdist_group("settings")
def test_a_refused_save_is_told_when_it_happens(browser, site):
    # The browser's storage full when the new high score is saved: the page
    # says so beside the picture at once, while the game asks to play again.
    page = browser(1000, 700)
    page.before_each_load(FULL_STORAGE)
    page.open(site + "?seed=1")
    page.wait_for("Press any Key to Continue", 60)
    page.script("window.storageFull = true;")
    answer_options(page)
    page.keys(Keys.SPACE)
    page.wait(lambda: page.shown()[0].split()[2] != "0", "the dropped piece does not score")
    page.keys(Keys.ESCAPE)
    page.wait_for("ENTER NAME (8 LETTERS)")
    assert page.message() == "", "a message before any save: %r" % page.message()
    page.keys(*"FULL", Keys.ENTER)
    page.wait_for("PLAY AGAIN (Y/N)")
    told = page.wait(lambda: page.message(), "nothing is told of the refused save before the question is answered")
    assert told == "VIRXANEL could not save the high scores: the browser's storage for this page is full.", told
    assert not page.state("ended") and "FULL" not in (page.stored_table() or ""), page.stored_table()
    # The end still tells it with the game's other problems.
    page.keys("n")
    page.wait_ended()
    assert "storage for this page is full" in page.message() and "play again" in page.message(), page.message()


@pytest.mark.xdist_group("settings")
def test_the_table_of_high_scores_at_any_time(browser, site):
    # Opened on the title: the stored table, as the game reads it; the game
    # stands still and takes no key while it is open; Escape closes it.
    page = browser(1000, 700)
    page.expected_noise.append("willReadFrequently")  # the test reads the canvas back, as the page never does
    page.open(site)
    page.store_table('5000,"Zo\x89"\r\n120,"B"\r\n' + '0,"_______"\r\n' * 8)
    page.driver.refresh()
    page.wait(lambda: page.state("frames") > 10, "the title does not show")
    page.script("document.getElementById('show-scores').click();")
    rows = page.wait(lambda: page.script("""
        const v = document.getElementById('scores-view');
        return v.open && [...v.querySelectorAll('li')].map(li => [...li.childNodes].map(n => n.textContent));"""),
        "the table does not show")
    assert rows[:3] == [["5000", "Zo\u00eb"], ["120", "B"], ["0", "_______"]] and len(rows) == 10, rows
    held = page.canvas()
    page.keys("3", Keys.ARROW_LEFT, "n")
    time.sleep(1.0)
    assert page.canvas() == held, page.failure("the game went on, or took a key, under the table")
    page.keys(Keys.ESCAPE)
    page.wait(lambda: not page.script("return document.getElementById('scores-view').open;"), "Escape does not close it")
    page.wait(lambda: page.canvas() != held, "the title does not go on once the table is closed")
    rows = page.wait_for("Press any Key to Continue", 60)
    assert "Skill level" not in "".join(rows), page.failure("a key pressed under the table reached the game")


@pytest.mark.xdist_group("settings")
def test_a_damaged_stored_table_is_a_damaged_file(browser, site):
    page = browser(1000, 700)
    page.open(site)
    page.store_table('x\u0100\r\n"')
    page.driver.refresh()
    time.sleep(1.5)
    page.wait(lambda: page.state("frames") > 0 or page.state("ended"), "the page shows nothing")
    assert page.state("frames") > 0 and not page.state("ended"), \
        page.failure("a damaged stored table stops the game")


@pytest.mark.xdist_group("settings")
def test_a_small_tab_shows_the_whole_picture(browser, site):
    # A tab too small for even one device pixel per pixel: scaled down to
    # fit, never cut, and the page does not scroll.
    page = browser(1000, 700)
    page.open(site)
    page.wait(lambda: page.state("frames") > 0, "the page shows nothing")
    page.driver.set_window_size(520, 420)
    time.sleep(0.5)
    at = page.layout()
    assert at["left"] >= 0 and at["top"] >= 0 and at["right"] <= at["w"] and at["bottom"] <= at["h"] and \
        abs(at["width"] / at["height"] - 1.8) < 0.01 and at["scrollH"] <= at["h"], \
        "a small tab does not show the whole picture, scaled down, without scrolling: %r" % at


# The shape switch from the first screen: each step, the switch then (its
# aria-checked, its text, what the page stored, the shape on view) and the
# picture's size in CSS pixels (a tab of 1280x800 at ratio 1: scale 1).
SHAPE_STEPS = [
    ("opened", ["false", "4:3 off", None, "1:1"], (720, 400)),
    ("clicked", ["true", "4:3 on", "4:3", "4:3"], (720, 540)),
    ("reloaded", ["true", "4:3 on", "4:3", "4:3"], (720, 540)),
    ("clicked", ["false", "4:3 off", "1:1", "1:1"], (720, 400)),
    ("reloaded", ["false", "4:3 off", "1:1", "1:1"], (720, 400)),
]


@pytest.mark.xdist_group("settings")
def test_the_shape_switch_is_remembered(browser, site):
    page = browser(1280, 800)
    desktop(page, 1280, 800, 1)
    page.open(site)
    for step, switch, size in SHAPE_STEPS:
        if step == "clicked":
            page.driver.find_element("id", "aspect").click()
        elif step == "reloaded":
            page.driver.refresh()
        page.wait(lambda: page.state("frames") > 0, "%s: the page shows nothing" % step, 30)
        assert page.shape_switch() == switch, "%s: the switch is %r, not %r" % (step, page.shape_switch(), switch)
        at = page.wait(lambda: (lambda at: at if (at["width"], at["height"]) == size else None)(page.layout()),
                       lambda: "%s: the picture is not %dx%d: %r" % (step, size[0], size[1], page.layout()))
        assert at["rows"] == size[1] * at["ratio"], "%s: the canvas has %d rows" % (step, at["rows"])
    # The click gave the focus back, for the keys to reach the game.
    assert page.focused() != "aspect", "the switch keeps the focus"


def source_row(at, rows):
    """The picture row (of 400) that canvas row `at` of `rows` shows: the
    nearest, so each picture row is a band of whole device rows."""
    return at * 400 // rows


# The picture on a desktop, one tab taken through them: the shape, the tab
# in CSS pixels, device pixels a CSS pixel, and the picture's size in device
# pixels (None: scaled down, not even scale 1 fits).
PICTURES = [
    ("4:3 at ratio 1: 720x540", "4:3", (1280, 800), 1, (720, 540)),
    ("4:3 at ratio 2: scale 2, rows 2 or 3 device rows tall", "4:3", (1280, 800), 2, (1440, 1080)),
    ("4:3 at ratio 1.5: scale 2, on whole device pixels", "4:3", (1280, 800), 1.5, (1440, 1080)),
    ("square pixels at ratio 1.5: on whole device pixels", "1:1", (1280, 800), 1.5, (1440, 800)),
    ("4:3 in a small tab: scaled down, rows left out, none mixed", "4:3", (520, 420), 1, None),
    ("square pixels at ratio 2: scale 3", "1:1", (1280, 800), 2, (2160, 1200)),
]


@pytest.mark.timeout(120)
def test_the_picture_at_its_shape(browser, site, tool, tmp_path):
    # Each canvas row is a picture row as the program names it, the canvas
    # shown one to one down and by whole device pixels across, never blurred.
    instructions = tmp_path / "instructions.rgba"
    subprocess.run([tool("render_screen_tool"), "instructions", instructions], check=True, timeout=60)
    expected = instructions.read_bytes()
    line = 720 * 4
    picture = [expected[r * line:(r + 1) * line] for r in range(400)]
    page = browser(1280, 800)
    page.expected_noise.append("willReadFrequently")  # the test reads the canvas back, as the page never does
    page.open(site + "?seed=1")
    page.wait_for("Press any Key to Continue", 60)

    for name, shape, tab, ratio, size in PICTURES:
        # Chromium's emulation tells the page no change of resolution, as a
        # screen of another ratio does: each ratio comes with a resize.
        desktop(page, tab[0] - 1, tab[1], ratio)
        desktop(page, tab[0], tab[1], ratio)
        if page.shape_switch()[3] != shape:
            page.driver.find_element("id", "aspect").click()

        # Placed: the size, and at 4:3 a canvas row for each device row.
        def placed():
            at = page.layout()
            shown = (round(at["width"] * ratio), round(at["height"] * ratio))
            rows = shown[1] if shape == "4:3" else 400
            return (at, shown, rows) if at["ratio"] == ratio and shown == (size or shown) and at["rows"] == rows \
                else None
        at, shown, rows = page.wait(placed, lambda: "%s: the picture is not %r device pixels (in as many canvas "
                                    "rows at 4:3): %r" % (name, size, page.layout()))
        if not size:
            assert at["left"] >= 0 and at["top"] >= 0 and at["right"] <= at["w"] and at["bottom"] <= at["h"] and \
                shown[0] < 720 and abs(shown[0] * 3 - shown[1] * 4) <= 4 and at["scrollH"] <= at["h"], \
                "%s: not the whole picture at 4:3, scaled down, without scrolling: %r" % (name, at)
        assert at["pixelated"] == "pixelated", "%s: the picture is not drawn pixelated: %r" % (name, at)

        def rows_of_the_picture():
            canvas = page.canvas()
            return all(canvas[i * line:(i + 1) * line] == picture[source_row(i, rows)] for i in range(rows))
        assert wait_until(rows_of_the_picture, 5), page.failure(
            "%s: the canvas's rows are not the instructions page's, each the picture row nearest it" % name)

        seen = page.picture_on_screen()
        assert (seen["width"], seen["height"]) == shown and seen["mixed"] == 0, \
            "%s: the tab shows the picture blurred: %r" % (name, seen)
        if size:
            assert seen["moved"] == 0, \
                "%s: device pixels of the picture are not those of the canvas pixel they lie in: %r" % (name, seen)
