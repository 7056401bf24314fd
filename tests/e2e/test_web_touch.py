"""The page on a phone and with a gamepad, in headless Chromium.

Each phone of the table (upright 390x844 at 3 device pixels a CSS pixel,
the same on its side, a small 360x640 at 2), with the safe areas of a
notched phone, plays a whole game by taps alone (Input.dispatchTouchEvent):
the high-score table looked at from the first screen, the instructions left
by a tap on the picture, the options on the page's keys, pieces moved and
dropped until the well is full, a name on the phone's keyboard (raised by a
tap, composed letter by letter), N, and the page's own Play. At every
screen the controls stay where they were, are at least 44x44 CSS pixels,
lie inside the viewport and clear of the safe areas, and the picture is
wholly on view at its own shape. Chromium stands in for the phone: the
insets are rectangles (a real notch and rounded corners are not), no
phone's keyboard comes up to cover the page, and the browser's own bars
take no room. The keys the game took are read from the page's recording.
The screenshots stay in the build folder's web_screens/."""

# xdist: -n 5

import time

import pytest

from drivers.chromium import DROP, LEFT, RIGHT, ROTATE, centre_of, lift

# Counts the timers and frame callbacks that the page asks for.
TIMER_SCRIPT = """
(() => {
  window.timerCalls = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const own = window[name].bind(window);
    window[name] = (...args) => { window.timerCalls++; return own(...args); };
  }
})();
"""

# A vibrator that keeps what it was asked for.
VIBRATE_SCRIPT = """
(() => {
  window.shakes = [];
  navigator.vibrate = (ms) => { window.shakes.push(ms); return true; };
})();
"""

# A gamepad that the page sees through navigator.getGamepads, plugged in by
# the test while the game runs.
PAD_SCRIPT = """
(() => {
  const pads = [null, null, null, null];
  navigator.getGamepads = () => pads;
  window.testPad = {
    plug() {
      pads[0] = {index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug() { pads[0] = null; },
    button(i, on) { pads[0].buttons[i] = {pressed: on, value: on ? 1 : 0}; },
    stick(x) { pads[0].axes[0] = x; },
  };
})();
"""

# The phones: CSS pixels, device pixels a CSS pixel, and the safe areas of
# a notched phone held that way.
PHONES = {
    "portrait": dict(size=(390, 844), ratio=3, insets=dict(top=47, bottom=34)),
    "landscape": dict(size=(844, 390), ratio=3, insets=dict(left=47, right=47, bottom=21)),
    "small": dict(size=(360, 640), ratio=2, insets=dict(top=24)),
}

# What the game waits for in play (vxShared.Awaited).
PLAY = 1

# The controls that are on view on every screen, each always in its place.
STAYING = ["screen", "Left", "Right", "Rotate", "Drop", "Enter", "Give up", "Sound", "Vibration", "High scores",
           "open-game", "Full screen", "4:3"]

# The picture's shapes, width over height.
SHAPES = {"1:1": 720 / 400, "4:3": 4 / 3}


def well_left(page):
    """The leftmost screen column (from 1) of the falling piece, in the top
    rows of the well; None when there is none there."""
    cols = [i + 1 for line in page.shown()[0:6] for i in range(29, 49) if line[i] == "\xb1"]
    return min(cols) if cols else None


class Screens:
    """Checks each screen of a phone against the first: what stays put,
    the size of every control and where it lies."""

    def __init__(self, page, phone, folder, name, shape="1:1"):
        self.page, self.phone, self.folder, self.name, self.shape = page, phone, folder, name, shape
        self.first = None

    def check(self, what, shot=False):
        page = self.page
        width, height = self.phone["size"]
        insets = {"top": 0, "right": 0, "bottom": 0, "left": 0, **self.phone["insets"]}
        at = page.layout()
        assert at["scrollW"] <= at["w"] and at["scrollH"] <= at["h"] and not at["scrolled"], \
            page.failure("%s: the page scrolls: %r" % (what, at))
        assert abs(at["width"] / at["height"] - SHAPES[self.shape]) < 0.01 and at["pixelated"] == "pixelated", \
            page.failure("%s: the picture is not at its shape %s, or blurred: %r" % (what, self.shape, at))
        boxes = page.controls()
        boxes["screen"] = [at["left"], at["top"], at["right"], at["bottom"]]
        small = {n: b for n, b in boxes.items() if b[2] - b[0] < 44 - 0.01 or b[3] - b[1] < 44 - 0.01}
        assert not small, page.failure("%s: controls smaller than 44x44 CSS pixels: %r" % (what, small))
        outside = {n: b for n, b in boxes.items()
                   if b[0] < insets["left"] - 0.5 or b[1] < insets["top"] - 0.5 or
                   b[2] > width - insets["right"] + 0.5 or b[3] > height - insets["bottom"] + 0.5}
        assert not outside, page.failure("%s: controls outside the viewport or in its safe areas %r: %r" %
                                         (what, insets, outside))
        staying = {n: boxes.get(n) for n in STAYING}
        assert None not in staying.values(), page.failure("%s: not on view: %r" % (
            what, [n for n, b in staying.items() if b is None]))
        if self.first is None:
            self.first = staying
        moved = {n: (self.first[n], b) for n, b in staying.items()
                 if any(abs(x - y) > 0.5 for x, y in zip(self.first[n], b))}
        assert not moved, page.failure("%s: controls moved since the first screen: %r" % (what, moved))
        hint = page.script("return document.getElementById('turn').getBoundingClientRect().height > 0;")
        assert hint == (height > width), "%s: the hint to turn the phone is %s" % (what, "shown" if hint else "missing")
        if shot:
            page.screenshot(self.folder / ("phone-%s-%s.png" % (self.name, what)))


@pytest.fixture
def screens(build):
    folder = build / "web_screens"
    folder.mkdir(exist_ok=True)
    return folder


def as_phone(browser, name):
    phone = PHONES[name]
    page = browser(900, 900)
    page.phone(phone["size"][0], phone["size"][1], phone["ratio"])
    page.safe_areas(**phone["insets"])
    return page, phone


@pytest.mark.timeout(240)
@pytest.mark.parametrize("name", list(PHONES))
def test_a_whole_game_by_taps_alone(browser, site, screens, name):
    page, phone = as_phone(browser, name)
    page.expected_noise.append("willReadFrequently")  # the test reads the canvas back, as the page never does
    page.before_each_load(TIMER_SCRIPT + VIBRATE_SCRIPT)
    page.open(site + "?seed=1")
    look = Screens(page, phone, screens, name)
    page.wait(lambda: page.state("frames") > 10, "the title does not show")
    look.check("title")

    # The table of high scores, from the first screen on; the game stands
    # still while it covers the picture.
    page.taps("High scores")
    listed = page.wait(lambda: page.script("""
        const v = document.getElementById('scores-view');
        return v.open && [...v.querySelectorAll('li')].map(li => li.textContent);"""), "the table does not show")
    assert len(listed) == 10, "the table shows %r" % listed
    held = page.canvas()
    time.sleep(1.0)
    assert page.canvas() == held, page.failure("the title went on under the table")
    page.taps("Close")
    page.wait(lambda: page.canvas() != held, "the title does not go on once the table is closed")

    # The instructions, left by a tap on the picture: a key that is no
    # character of the skill level.
    page.wait_for("Press any Key to Continue", 60)
    look.check("instructions", shot=True)
    page.wait(lambda: page.keypad_on_view()[:10] == list("1234567890"),
              lambda: "the instructions page does not offer the digits: %r" % page.keypad_on_view())
    page.tap_picture()
    rows = page.wait_for("Skill level (1-7)? ")
    assert rows[7][38:40] == "  ", page.failure("the tap typed something into the skill level")

    # The options, on the page's keys; the phone's keyboard comes up only
    # from the tap that asks for it, numeric for a number.
    look.check("options", shot=True)
    assert page.focused() != "typing", "the keyboard came up without a tap"
    page.taps("Keyboard")
    page.wait(lambda: page.focused() == "typing", "the Keyboard key does not bring up the keyboard")
    assert page.script("return document.getElementById('typing').inputMode;") == "numeric"
    page.taps("2", "Enter")
    page.wait(lambda: page.shown()[7][39] == "2", "the page's keys do not answer the skill level")
    page.taps("3", "Backspace", "0", "Enter")
    page.wait(lambda: page.shown()[9][56] == "0", "Backspace does not mend the junk rows to 0")
    look.check("erase question")
    assert page.script("return document.getElementById('typing').inputMode;") == "text"
    page.taps("N", "Enter")
    rows = page.wait_for("Ready or Not...Press Enter!")
    assert rows[11][57:59] == "No", page.failure("the page's keys do not answer the erase question")
    look.check("ready")
    page.tap_picture()
    page.wait_for("HIGH SCORES")

    # Play: moves, a held key's repeat, and drops until the well is full.
    page.wait(lambda: page.focused() != "typing" and page.keypad_on_view() == [],
              "in play the keyboard and the page's keys do not go away")
    start = page.wait(lambda: well_left(page), "no piece falls")
    look.check("play")
    before = len(page.taken_keys())
    page.taps("Right")
    page.wait(lambda: well_left(page) == start + 2, "a tap on Right does not move the piece one cell")
    held_from = time.monotonic()
    page.touch("Left", hold=1.5)
    held = time.monotonic() - held_from
    time.sleep(0.3)
    lefts = page.taken_keys()[before:].count(LEFT)
    expected = 1 + (held - 0.5) * 11
    assert expected - 3 <= lefts <= expected + 2, \
        "Left held %.2f s sends %d keys (a keyboard would repeat about %.0f)" % (held, lefts, expected)
    assert page.taken_keys()[before:].count(LEFT) == lefts, "lifted, Left still repeats"
    page.taps("Rotate", "Drop")
    page.wait(lambda: page.script("return window.shakes.length;") > 0, "a landing does not shake the phone")
    look.check("playing", shot=True)
    # Drop after drop while the game is in play (what it waits for says so).
    for _ in range(80):
        if page.state("awaited") != PLAY:
            break
        page.taps("Drop", pause=0.25)
    game_keys = set(page.taken_keys()[before:])
    assert {LEFT, RIGHT, ROTATE, DROP} <= game_keys, "the game did not take Left, Right, Rotate, Drop: %r" % game_keys

    # A name on the phone's keyboard, composed as such keyboards do: each
    # letter reaches the game as it is composed.
    page.wait_for("ENTER NAME (8 LETTERS)", 30)
    look.check("name", shot=True)
    assert page.focused() != "typing", "the keyboard came up without a tap"
    page.taps("Keyboard")
    page.wait(lambda: page.focused() == "typing", "the Keyboard key does not bring up the keyboard")
    for composed in ("T", "Th", "Thu"):
        page.driver.execute_cdp_cmd("Input.imeSetComposition",
                                    {"text": composed, "selectionStart": len(composed), "selectionEnd": len(composed)})
        page.wait(lambda: page.shown()[18][2:2 + len(composed)] == composed,
                  "the composed %r does not reach the game letter by letter" % composed)
    page.type_text("Thumbs")
    page.wait(lambda: page.shown()[18][2:8] == "Thumbs", "the composed word does not reach the game whole")
    page.taps("Enter")
    page.wait_for("PLAY AGAIN (Y/N)")
    page.wait(lambda: page.keypad_on_view() == ["Y", "N"],
              lambda: "the question does not offer Y and N: %r" % page.keypad_on_view())
    look.check("again", shot=True)
    time.sleep(2.5)  # the last tones, and the speaker's rest after a second of silence
    before = page.script("return window.timerCalls;")
    time.sleep(2.0)
    assert page.script("return window.timerCalls;") == before, "timers run while the game waits for a key"
    page.taps("N")
    page.wait_ended()
    stored = page.stored_table() or ""
    assert ',"Thumbs"' in stored.split("\r\n")[0], "the name is not kept with the score: %r" % stored[:30]

    # Once the program has ended, the page's own Play, where Y and N were.
    page.wait(lambda: "Play" in page.offered() and page.keypad_on_view() == [],
              lambda: "the end offers %r, not Play" % page.offered())
    look.check("ended", shot=True)
    page.taps("Play")
    page.wait(lambda: page.state("runs") == 2 and not page.state("ended"), "Play does not play again")


# The picture on each phone in each shape, at least this large in CSS
# pixels. On its side the tools stand above the pads, beside the picture,
# which has the height down to the message (with the tools in a band
# beneath, it was 401x223).
PHONE_PICTURES = [
    ("landscape", "1:1", (480, 266)),
    ("landscape", "4:3", (356, 267)),
    ("portrait", "1:1", (390, 216)),
    ("portrait", "4:3", (390, 292)),
    ("small", "4:3", (360, 270)),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name,shape,least", PHONE_PICTURES,
                         ids=["%s %s" % (case[0], case[1]) for case in PHONE_PICTURES])
def test_the_picture_on_a_phone(browser, site, screens, name, shape, least):
    # The shape switch tapped on the title: the picture as large as the
    # room allows at that shape, never blurred, a canvas row for each
    # device row at 4:3; every control a fingertip's size, on view and put.
    page, phone = as_phone(browser, name)
    page.expected_noise.append("willReadFrequently")  # the test reads the canvas back, as the page never does
    page.open(site + "?seed=1")
    page.wait(lambda: page.state("frames") > 10, "the title does not show")
    if shape != "1:1":
        page.taps("4:3")
    page.wait(lambda: page.shape_switch()[3] == shape and
              abs(page.layout()["width"] / page.layout()["height"] - SHAPES[shape]) < 0.01,
              lambda: "the picture is not at %s: %r" % (shape, page.shape_switch()))
    look = Screens(page, phone, screens, "%s-%s" % (name, shape.replace(":", "x")), shape)
    look.check("title")
    at = page.layout()
    assert at["width"] >= least[0] - 0.01 and at["height"] >= least[1] - 0.01, \
        "the picture is %.1fx%.1f CSS pixels, smaller than %dx%d" % (at["width"], at["height"], least[0], least[1])
    rows = round(at["height"] * phone["ratio"]) if shape == "4:3" else 400
    assert at["rows"] == rows, "the canvas has %d rows, not %d" % (at["rows"], rows)
    seen = page.picture_on_screen()
    assert seen["mixed"] == 0, "the phone shows the picture blurred: %r" % seen
    page.wait_for("Press any Key to Continue", 60)
    look.check("instructions", shot=True)


def into_play(page):
    """From the instructions to a falling piece by taps: each option its
    default."""
    page.wait_for("Press any Key to Continue", 60)
    page.tap_picture()
    page.wait_for("Skill level (1-7)? ")
    page.taps("Enter", "Enter", "Enter")
    page.wait_for("Ready or Not...Press Enter!")
    page.taps("Enter")
    page.wait(lambda: well_left(page), "no piece falls")


def test_give_up_asks_for_a_second_tap(browser, site):
    page, phone = as_phone(browser, "portrait")
    page.open(site + "?seed=1")
    page.wait_for("Press any Key to Continue", 60)
    assert page.script("return document.getElementById('give-up').disabled;"), "Give up is open before play"
    into_play(page)
    page.taps("Give up")
    text = page.script("return document.getElementById('give-up').textContent;")
    assert text == "Tap again to give up", "the first tap does not ask for a second: %r" % text
    time.sleep(3.5)
    assert not any("GAME OVER" in r for r in page.shown()), page.failure("one tap gave the game up")
    assert page.script("return document.getElementById('give-up').textContent;") == "Give up", \
        "the question does not go away"
    page.taps("Give up", "Give up")
    page.wait_for("GAME OVER")


def test_full_screen_from_a_tap(browser, site):
    # The Fullscreen API from within the tap; the picture then takes the
    # room the whole screen gives. (Headless Chromium grants it, and turns no
    # screen: what a phone makes of screen.orientation.lock is not shown.)
    page, phone = as_phone(browser, "portrait")
    page.open(site)
    page.wait(lambda: page.state("frames") > 0, "the page shows nothing")
    page.taps("Full screen")
    page.wait(lambda: page.script("return document.fullscreenElement === document.documentElement;"),
              "Full screen does not take the whole screen")
    assert page.script("return document.getElementById('full-screen').getAttribute('aria-pressed');") == "true"
    at = page.layout()
    assert abs(at["width"] - at["w"]) < 1 and at["bottom"] <= at["h"], "the picture does not fit the screen: %r" % at
    page.taps("Full screen")
    page.wait(lambda: page.script("return document.fullscreenElement === null;"), "a second tap does not leave it")


def test_a_held_left_stops_repeating_when_drop_is_touched(browser, site):
    # Two fingers: one holds Left, the other touches Drop. Left's repeat
    # ends there, as a keyboard's does, so the next piece does not slide.
    page, phone = as_phone(browser, "landscape")
    page.open(site + "?seed=1")
    into_play(page)
    before = len(page.taken_keys())
    left, drop = centre_of(page.driver, "Left"), centre_of(page.driver, "Drop")
    one = {"x": left[0], "y": left[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
    two = {"x": drop[0], "y": drop[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 2}
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [one]})
    time.sleep(0.8)
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [one, two]})
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": [one]})
    at_drop = page.taken_keys()[before:]
    time.sleep(1.5)
    lift(page.driver)
    taken = page.taken_keys()[before:]
    assert DROP in taken, "Drop was not taken: %r" % taken
    after = taken[taken.index(DROP) + 1:]
    assert LEFT not in after, "Left went on repeating after Drop: %r" % taken
    assert at_drop.count(LEFT) >= 3, "Left held did not repeat before Drop: %r" % at_drop


# The gamepad's buttons in the standard mapping.
A, B, BACK, START, DPAD_UP, DPAD_LEFT = 0, 1, 8, 9, 12, 14

# A game with the gamepad alone: the button pressed, and the screen it
# leads to (a text on view, or a character at a row and column from 0).
# Start is Enter: it leaves the instructions (and so answers the skill
# level with an empty line), then answers the junk rows and, with B for N,
# the erase question, and starts the game.
PAD_OPTIONS = [
    (START, "Skill level (1-7)? 1"),
    (START, (9, 56, "0")),
    (B, (11, 57, "N")),
    (START, "Ready or Not"),
    (START, "HIGH SCORES"),
]


def pad(page, call, hold=0.12):
    """Presses what `call` (with %s for pressed or not) names, for `hold` s."""
    page.script("testPad." + call % "true")
    time.sleep(hold)
    page.script("testPad." + call % "false")
    time.sleep(0.1)


def pad_options(page):
    for button, then in PAD_OPTIONS:
        pad(page, "button(%d, %%s)" % button)
        if isinstance(then, str):
            page.wait_for(then)
        else:
            page.wait(lambda: page.shown()[then[0]][then[1]] == then[2], "button %d does not answer" % button)


def test_a_game_with_a_gamepad_alone(browser, site):
    page = browser(1000, 700)
    page.before_each_load(PAD_SCRIPT)
    page.open(site + "?seed=1")
    page.wait_for("Press any Key to Continue", 60)
    assert not page.script("return vxPage.readingPads();"), "no pad is plugged in, yet the page polls"
    page.script("testPad.plug();")
    page.wait(lambda: page.script("return vxPage.readingPads();"), "a pad plugged in is not picked up")
    pad_options(page)

    page.wait(lambda: well_left(page), "no piece falls")
    before = len(page.taken_keys())
    pad(page, "button(%d, %%s)" % DPAD_LEFT, hold=1.3)
    # The stick past half its travel, wobbling about the mark: one press.
    page.script("testPad.stick(0.52)")
    for x in (0.45, 0.55, 0.47, 0.53):
        time.sleep(0.03)
        page.script("testPad.stick(%s)" % x)
    page.script("testPad.stick(0)")
    time.sleep(0.1)
    for button in (A, DPAD_UP, B):
        pad(page, "button(%d, %%s)" % button)
    time.sleep(0.3)
    took = page.taken_keys()[before:]
    assert took.count(LEFT) >= 6, "the d-pad held left does not repeat: %d keys" % took.count(LEFT)
    assert took[-4:] == [RIGHT, ROTATE, ROTATE, DROP], \
        "the stick wobbling right, A, d-pad up and B did not give right, rotate, rotate, drop: %r" % took[-6:]

    # Held left, then B: the repeat ends with the drop.
    before = len(page.taken_keys())
    page.script("testPad.button(%d, true)" % DPAD_LEFT)
    time.sleep(0.8)
    pad(page, "button(%d, %%s)" % B)
    time.sleep(1.0)
    page.script("testPad.button(%d, false)" % DPAD_LEFT)
    took = page.taken_keys()[before:]
    assert DROP in took and LEFT not in took[took.index(DROP) + 1:], "the d-pad's repeat outlived B: %r" % took

    # Back gives up; Start enters the name; A at the question plays again.
    pad(page, "button(%d, %%s)" % BACK)
    page.wait_for("ENTER NAME (8 LETTERS)")
    pad(page, "button(%d, %%s)" % START)
    page.wait_for("PLAY AGAIN (Y/N)")
    pad(page, "button(%d, %%s)" % A)
    page.wait_for("Skill level (1-7)?")
    pad_options(page)
    pad(page, "button(%d, %%s)" % BACK)
    page.wait(lambda: any("PLAY AGAIN (Y/N)" in r or "ENTER NAME" in r for r in page.shown()),
              "Back does not give the second game up")
    if any("ENTER NAME" in r for r in page.shown()):
        pad(page, "button(%d, %%s)" % START)
        page.wait_for("PLAY AGAIN (Y/N)")
    # B is N: the program ends; then any button plays a game again.
    pad(page, "button(%d, %%s)" % B)
    page.wait_ended()
    runs = page.state("runs")
    pad(page, "button(%d, %%s)" % A)
    page.wait(lambda: page.state("runs") == runs + 1 and not page.state("ended"),
              "a button after the end does not play again")
    page.script("testPad.unplug();")
    page.wait(lambda: not page.script("return vxPage.readingPads();"), "an unplugged pad is still polled")
