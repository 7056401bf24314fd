"""The page on a phone and with a gamepad, in headless Chromium. A phone's
screen (390x844 CSS pixels at 3 device pixels each, touch) plays a whole
game with fingers on the page's buttons only: the options answered through
the device's keyboard (the hidden field) and the on-screen keys, pieces
moved, rotated and dropped, a held key repeating, Give up, a name typed, N.
The picture stays wholly on view, portrait and landscape, and the page
never scrolls. Then a gamepad, plugged in while the game runs, plays a game
of its own. The keys the game took are read from the page's own recording
of the game. The phone's screenshots stay in the build folder's
web_screens/."""

# xdist: -n 2

import time

import pytest

from drivers.chromium import DROP, LEFT, RIGHT, ROTATE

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

# The phone's two ways up, in CSS pixels, and where its controls then lie
# around the picture.
ORIENTATIONS = {
    "portrait": (390, 844),
    "landscape": (844, 390),
}


def well_left(page):
    """The leftmost screen column (from 1) of the falling piece, in the top
    rows of the well; None when there is none there."""
    cols = [i + 1 for line in page.shown()[0:6] for i in range(29, 49) if line[i] == "\xb1"]
    return min(cols) if cols else None


def turn(page, way, screens=None, name=None):
    """The phone turned `way` up: the picture wholly inside the viewport and
    as wide as the room allows, square pixels never blurred, the page not
    scrolled and nothing on it cut off; the controls beneath the picture
    (portrait) or on both sides of it (landscape). A screenshot into
    `screens` when `name` is given."""
    page.phone(*ORIENTATIONS[way])
    time.sleep(0.3)
    at = page.layout()
    assert at["left"] >= -0.5 and at["top"] >= -0.5 and at["right"] <= at["w"] + 0.5 and \
        at["bottom"] <= at["h"] + 0.5, "%s: the picture is not wholly inside the viewport: %r" % (way, at)
    assert at["scrollW"] <= at["w"] and at["scrollH"] <= at["h"] and not at["scrolled"], \
        "%s: the page scrolls: %r" % (way, at)
    assert abs(at["width"] / at["height"] - 720 / 400) < 0.01 and at["pixelated"] == "pixelated", \
        "%s: the pixels are not square, or blurred: %r" % (way, at)
    assert page.cut_off() == [], "%s: buttons or lines of the page are cut off: %r" % (way, page.cut_off())
    if way == "portrait":
        assert abs(at["width"] - at["w"]) < 1, \
            "portrait: the picture does not take the whole width (%.1f of %d)" % (at["width"], at["w"])
        assert at["move"]["top"] >= at["bottom"] and at["act"]["top"] >= at["bottom"], \
            "portrait: the controls are not beneath the picture: %r" % at
    else:
        assert at["move"]["right"] <= at["left"] and at["act"]["left"] >= at["right"], \
            "landscape: the controls are not on both sides of the picture: %r" % at
    if name:
        page.screenshot(screens / ("phone-%s-%s.png" % (way, name)))


def both_ways(page, screens, name):
    """Turned to landscape and back, a screenshot each way."""
    turn(page, "landscape", screens, name)
    turn(page, "portrait", screens, name)


def no_timers_while_waiting(page, what):
    """While the game sleeps for a key with nothing on its way (no sound, no
    blink, nothing pressed), the page runs no timer of its own."""
    before = page.script("return window.timerCalls;")
    time.sleep(2.0)
    calls = page.script("return window.timerCalls;") - before
    assert calls == 0, "%s: %d timers asked for in 2 s while the game waits for a key" % (what, calls)


@pytest.fixture
def screens(build):
    folder = build / "web_screens"
    folder.mkdir(exist_ok=True)
    return folder


def test_a_game_on_a_phone(browser, site, screens):
    page = browser(900, 900)
    page.before_each_load(TIMER_SCRIPT)
    page.open(site + "?seed=1")
    turn(page, "portrait")
    assert page.moves_on_view() == sorted(["Left", "Right", "Rotate", "Drop", "Enter", "Give up"]), \
        "a touch screen does not show the six controls by name: %r" % page.moves_on_view()
    page.wait_for("Press any Key to Continue", 60)
    # The instructions page offers the digits: the key that leaves it is the
    # first one of the skill level, as on a keyboard.
    page.wait(lambda: page.keypad_on_view()[:10] == list("1234567890"),
              lambda: "the instructions page does not offer the digits: %r" % page.keypad_on_view())
    no_timers_while_waiting(page, "the instructions, controls shown")
    page.taps("2")

    # The options: the device's keyboard comes up (the hidden field takes
    # the focus), and the digits and Y/N are on the page's own keys too.
    page.wait_for("Skill level (1-7)? 2")
    page.wait(lambda: page.focused() == "typing", "reading an option does not focus the hidden field")
    offered = page.keypad_on_view()
    assert offered[:10] == list("1234567890") and {"Y", "N", "Backspace"} <= set(offered), \
        "the options do not offer digits, Y, N and Backspace on the page: %r" % offered
    page.taps("Enter")
    page.wait(lambda: page.shown()[7][39] == "2", "Enter does not take skill level 2")
    page.type_text("3")
    page.wait(lambda: page.shown()[9][56] == "3", "the device's keyboard does not type into the junk rows")
    page.taps("Backspace")
    page.type_text("0")
    page.taps("Enter")
    page.wait(lambda: page.shown()[9][56] == "0", "Backspace on the page does not mend the junk rows to 0")
    page.taps("N", "Enter")
    rows = page.wait_for("Ready or Not...Press Enter!")
    assert rows[11][57:59] == "No", page.failure("the on-screen keys do not answer the erase question")
    both_ways(page, screens, "options")
    page.taps("Enter")
    page.wait_for("HIGH SCORES")
    page.wait(lambda: page.focused() != "typing" and page.keypad_on_view() == [],
              "in play the device's keyboard and the on-screen keys do not go away")

    # Pieces moved, rotated, dropped; a held key repeats as a keyboard's does.
    start = page.wait(lambda: well_left(page), "no piece falls")
    before = len(page.taken_keys())
    page.taps("Right")
    page.wait(lambda: well_left(page) == start + 2, lambda: "a tap on Right does not move the piece one cell "
              "(%r to %r)" % (start, well_left(page)))
    held_from = time.monotonic()
    page.touch("Left", hold=1.5)
    held = time.monotonic() - held_from
    time.sleep(0.2)
    lefts = page.taken_keys()[before:].count(LEFT)
    expected = 1 + (held - 0.5) * 11
    assert expected - 3 <= lefts <= expected + 2, \
        "Left held %.2f s sends %d keys (a keyboard would repeat about %.0f)" % (held, lefts, expected)
    page.wait(lambda: well_left(page) == 30, "the held key does not take the piece to the wall")
    assert not page.script("return vxPage.repeating();"), "lifted, the key still repeats"
    page.taps("Rotate", "Drop")
    page.wait(lambda: page.shown()[0].split()[2] != "0", "the dropped piece does not land and score")
    turn(page, "landscape")
    for _ in range(3):
        page.wait(lambda: well_left(page), "no piece falls")
        page.taps("Left", "Rotate", "Right", "Right", "Drop", pause=0.15)
    page.screenshot(screens / "phone-landscape-play.png")
    turn(page, "portrait")
    page.wait(lambda: well_left(page), "no piece falls")
    page.taps("Rotate", "Drop")
    time.sleep(0.3)
    page.screenshot(screens / "phone-portrait-play.png")
    game_keys = set(page.taken_keys()[before:])
    assert {LEFT, RIGHT, ROTATE, DROP} <= game_keys, \
        "the game did not take Left, Right, Rotate and Drop: %r" % game_keys

    # Give up, a name on the device's keyboard, and N on the page's key.
    page.taps("Give up")
    page.wait_for("ENTER NAME (8 LETTERS)")
    page.wait(lambda: page.focused() == "typing" and page.keypad_on_view() == [],
              "the name is not typed on the device's keyboard alone")
    page.type_text("Thumbx")
    page.raw_key("Backspace", 8)
    page.type_text("s")
    page.taps("Enter")
    page.wait_for("PLAY AGAIN (Y/N)")
    page.wait(lambda: page.keypad_on_view() == ["Y", "N"],
              lambda: "the question does not offer Y and N: %r" % page.keypad_on_view())
    page.wait(lambda: page.focused() != "typing", "the question brings up a keyboard")
    time.sleep(2.5)  # the last tones, and the speaker's rest after a second of silence
    no_timers_while_waiting(page, "the play-again question")
    both_ways(page, screens, "again")
    page.taps("N")
    page.wait_ended()
    stored = page.stored_table() or ""
    assert stored.startswith(page.shown()[0].split()[2] + ',"Thumbs"'), \
        "the name typed (Backspace mending it) is not kept with the score: %r" % stored[:30]
    page.taps("Enter")
    page.wait(lambda: page.state("runs") == 2 and not page.state("ended"), "a press after the end does not play again")


# The gamepad's buttons in the standard mapping.
A, B, BACK, START, DPAD_UP, DPAD_LEFT = 0, 1, 8, 9, 12, 14

# A game with the gamepad alone: the button pressed, and the screen it
# leads to (a text on view, or a character at a row and column from 0).
# Start is Enter: it leaves the instructions (and so answers the skill
# level with an empty line), then answers the junk rows and the erase
# question, and starts the game.
PAD_OPTIONS = [
    (START, "Skill level (1-7)? 1"),
    (START, (9, 56, "0")),
    (START, "Ready or Not"),
    (START, "HIGH SCORES"),
]


def pad(page, call, hold=0.12):
    """Presses what `call` (with %s for pressed or not) names, for `hold` s."""
    page.script("testPad." + call % "true")
    time.sleep(hold)
    page.script("testPad." + call % "false")
    time.sleep(0.1)


def test_a_game_with_a_gamepad(browser, site):
    page = browser(1000, 700)
    page.before_each_load(PAD_SCRIPT)
    page.open(site + "?seed=1")
    page.wait_for("Press any Key to Continue", 60)
    assert not page.script("return vxPage.readingPads();"), "no pad is plugged in, yet the page polls"
    page.script("testPad.plug();")
    page.wait(lambda: page.script("return vxPage.readingPads();"), "a pad plugged in is not picked up")
    for button, then in PAD_OPTIONS:
        pad(page, "button(%d, %%s)" % button)
        if isinstance(then, str):
            page.wait_for(then)
        else:
            page.wait(lambda: page.shown()[then[0]][then[1]] == then[2], "button %d does not answer" % button)

    page.wait(lambda: well_left(page), "no piece falls")
    before = len(page.taken_keys())
    pad(page, "button(%d, %%s)" % DPAD_LEFT, hold=1.3)
    pad(page, "stick(%s ? 0.9 : 0)")
    for button in (A, DPAD_UP, B):
        pad(page, "button(%d, %%s)" % button)
    time.sleep(0.3)
    took = page.taken_keys()[before:]
    assert took.count(LEFT) >= 6, "the d-pad held left does not repeat: %d keys" % took.count(LEFT)
    assert took[-4:] == [RIGHT, ROTATE, ROTATE, DROP], \
        "stick right, A, d-pad up and B did not give right, rotate, rotate, drop: %r" % took[-6:]
    pad(page, "button(%d, %%s)" % BACK)
    page.wait_for("ENTER NAME (8 LETTERS)")
    pad(page, "button(%d, %%s)" % START)
    page.wait_for("PLAY AGAIN (Y/N)")
    pad(page, "button(%d, %%s)" % START)
    page.wait_ended()
    page.script("testPad.unplug();")
    page.wait(lambda: not page.script("return vxPage.readingPads();"), "an unplugged pad is still polled")
