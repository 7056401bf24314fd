"""The page on a phone and with a gamepad, in headless Chromium.

    web_touch_test.py WEB_FOLDER SCREENSHOT_FOLDER

A phone's screen (390x844 CSS pixels at 3 device pixels each, touch) plays a
whole game with fingers on the page's buttons only: the options answered
through the device's keyboard (the hidden field) and the on-screen keys,
pieces moved, rotated and dropped, a held key repeating, Give up, a name
typed, N. The picture stays wholly on view, portrait and landscape, and the
page never scrolls. Then a gamepad, plugged in while the game runs, plays a
game of its own. The keys the game took are read from the page's own
recording of the game. Screenshots go to SCREENSHOT_FOLDER."""

import base64
import os
import sys
import time

from web_browser import (check, chromium, failures, phone, serve, shown, taps, touch, type_text, wait_ended,
                         wait_for, wait_until, warnings)

LEFT, RIGHT, ROTATE = "004b", "004d", "0048"


def taken_keys(driver):
    """The keys the game took so far, as the hex of the recording."""
    text = driver.execute_script("return vxPage.recordingText();")
    return [line.split()[4] for line in text.splitlines() if line.startswith("key ")]


def screenshot(driver, folder, name):
    path = os.path.join(folder, name + ".png")
    with open(path, "wb") as f:
        f.write(base64.b64decode(driver.execute_cdp_cmd("Page.captureScreenshot", {})["data"]))
    print("     screenshot " + path)


def layout(driver):
    return driver.execute_script("""
        const box = id => document.getElementById(id).getBoundingClientRect();
        const c = box('screen');
        return {w: innerWidth, h: innerHeight, left: c.left, right: c.right, top: c.top, bottom: c.bottom,
                width: c.width, height: c.height,
                scrollW: document.scrollingElement.scrollWidth, scrollH: document.scrollingElement.scrollHeight,
                scrolled: scrollX !== 0 || scrollY !== 0,
                move: box('move').toJSON(), act: box('act').toJSON(),
                pixelated: getComputedStyle(document.getElementById('screen')).imageRendering};""")


def check_layout(driver, where):
    """The picture wholly on view and as wide as the room allows; the page
    does not scroll, and nothing on it is cut off."""
    at = layout(driver)
    inside = at["left"] >= -0.5 and at["top"] >= -0.5 and at["right"] <= at["w"] + 0.5 and at["bottom"] <= at["h"] + 0.5
    check(inside, "%s: the picture is wholly inside the viewport (%r)" % (where, at))
    check(at["scrollW"] <= at["w"] and at["scrollH"] <= at["h"] and not at["scrolled"],
          "%s: the page does not scroll" % where)
    check(abs(at["width"] / at["height"] - 720 / 400) < 0.01 and at["pixelated"] == "pixelated",
          "%s: square pixels, never blurred" % where)
    cut = driver.execute_script("""
        return [...document.querySelectorAll('button, #caption, select')].filter(e => {
          const r = e.getBoundingClientRect();
          return r.width > 0 && (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5);
        }).map(e => e.getAttribute('aria-label') || e.textContent.trim());""")
    check(cut == [], "%s: no button or line of the page is cut off: %r" % (where, cut))
    return at


def portrait(driver):
    phone(driver, 390, 844)
    time.sleep(0.3)
    at = check_layout(driver, "portrait")
    check(abs(at["width"] - at["w"]) < 1, "portrait: the picture takes the whole width (%.1f of %d)" % (at["width"], at["w"]))
    check(at["move"]["top"] >= at["bottom"] and at["act"]["top"] >= at["bottom"],
          "portrait: the controls are beneath the picture")


def landscape(driver):
    phone(driver, 844, 390)
    time.sleep(0.3)
    at = check_layout(driver, "landscape")
    check(at["move"]["right"] <= at["left"] and at["act"]["left"] >= at["right"],
          "landscape: the controls are on both sides of the picture")


def focused(driver):
    return driver.execute_script("return document.activeElement && document.activeElement.id;")


def keys_on_view(driver):
    return driver.execute_script("""
        return [...document.querySelectorAll('#keypad button')].filter(b => b.getBoundingClientRect().width > 0)
          .map(b => b.getAttribute('aria-label') || b.textContent);""")


def well_left(driver):
    """The leftmost screen column (from 1) of the falling piece, in the top
    rows of the well; None when there is none there."""
    cols = [i + 1 for line in shown(driver)[0:6] for i in range(29, 49) if line[i] == "\xb1"]
    return min(cols) if cols else None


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


def no_timers_while_waiting(driver, what):
    """While the game sleeps for a key with nothing on its way (no sound, no
    blink, nothing pressed), the page runs no timer of its own."""
    before = driver.execute_script("return window.timerCalls;")
    time.sleep(2.0)
    calls = driver.execute_script("return window.timerCalls;") - before
    check(calls == 0, "%s: no timer runs while the game waits for a key (%d asked for in 2 s)" % (what, calls))


def phone_game(driver, url, screens):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TIMER_SCRIPT})
    driver.get(url + "?seed=1")
    portrait(driver)
    names = driver.execute_script("""
        return [...document.querySelectorAll('#move button, #act button')].filter(b => b.getBoundingClientRect().width > 0)
          .map(b => b.getAttribute('aria-label')).sort();""")
    check(names == sorted(["Left", "Right", "Rotate", "Drop", "Enter", "Give up"]),
          "a touch screen shows the six controls by name: %r" % (names,))
    check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the title leads to the instructions")
    # The instructions page offers the digits: the key that leaves it is the
    # first one of the skill level, as on a keyboard.
    check(wait_until(lambda: keys_on_view(driver)[:10] == list("1234567890")),
          "the instructions page offers the digits: %r" % (keys_on_view(driver),))
    no_timers_while_waiting(driver, "the instructions, controls shown")
    taps(driver, "2")

    # The options: the device's keyboard comes up (the hidden field takes
    # the focus), and the digits and Y/N are on the page's own keys too.
    check(wait_for(driver, "Skill level (1-7)? 2") is not None, "the digit is the skill level's first key")
    check(wait_until(lambda: focused(driver) == "typing"), "reading an option focuses the hidden field")
    offered = keys_on_view(driver)
    check(offered[:10] == list("1234567890") and "Y" in offered and "N" in offered and "Backspace" in offered,
          "the options offer digits, Y, N and Backspace on the page: %r" % (offered,))
    taps(driver, "Enter")
    check(wait_until(lambda: shown(driver)[7][39] == "2"), "Enter takes skill level 2")
    type_text(driver, "3")
    check(wait_until(lambda: shown(driver)[9][56] == "3"), "the device's keyboard types into the junk rows")
    taps(driver, "Backspace")
    type_text(driver, "0")
    taps(driver, "Enter")
    check(wait_until(lambda: shown(driver)[9][56] == "0"), "Backspace on the page mends it, and 0 is taken")
    taps(driver, "N", "Enter")
    check(wait_for(driver, "Ready or Not...Press Enter!") is not None and shown(driver)[11][57:59] == "No",
          "the on-screen keys answer the erase question")
    landscape(driver)
    screenshot(driver, screens, "phone-landscape-options")
    portrait(driver)
    screenshot(driver, screens, "phone-portrait-options")
    taps(driver, "Enter")
    check(wait_for(driver, "HIGH SCORES") is not None, "Enter starts the game")
    check(wait_until(lambda: focused(driver) != "typing") and keys_on_view(driver) == [],
          "in play the device's keyboard goes away, and the on-screen keys with it")

    # Pieces moved, rotated, dropped; a held key repeats as a keyboard's does.
    wait_until(lambda: well_left(driver) is not None)
    before = len(taken_keys(driver))
    start = well_left(driver)
    taps(driver, "Right")
    moved = wait_until(lambda: well_left(driver) == start + 2)
    check(moved, "a tap on Right moves the piece one cell (%r to %r)" % (start, well_left(driver)))
    held_from = time.monotonic()
    touch(driver, "Left", hold=1.5)
    held = time.monotonic() - held_from
    time.sleep(0.2)
    lefts = taken_keys(driver)[before:].count(LEFT)
    expected = 1 + (held - 0.5) * 11
    check(expected - 3 <= lefts <= expected + 2,
          "Left held %.2f s sends %d keys (a keyboard would repeat about %.0f)" % (held, lefts, expected))
    check(wait_until(lambda: well_left(driver) == 30), "the held key takes the piece to the wall")
    check(not driver.execute_script("return vxPage.repeating();"), "lifted, the key stops repeating")
    taps(driver, "Rotate", "Drop")
    check(wait_until(lambda: shown(driver)[0].split()[2] != "0"), "the dropped piece lands and scores")
    landscape(driver)
    for _ in range(3):
        wait_until(lambda: well_left(driver) is not None)
        taps(driver, "Left", "Rotate", "Right", "Right", "Drop", pause=0.15)
    screenshot(driver, screens, "phone-landscape-play")
    portrait(driver)
    wait_until(lambda: well_left(driver) is not None)
    taps(driver, "Rotate", "Drop")
    time.sleep(0.3)
    screenshot(driver, screens, "phone-portrait-play")
    game_keys = set(taken_keys(driver)[before:])
    check({LEFT, RIGHT, ROTATE, "20"} <= game_keys, "the game took Left, Right, Rotate and Drop: %r" % (game_keys,))

    # Give up, a name on the device's keyboard, and N on the page's key.
    taps(driver, "Give up")
    check(wait_for(driver, "ENTER NAME (8 LETTERS)") is not None, "Give up ends the game with a new high score")
    check(wait_until(lambda: focused(driver) == "typing") and keys_on_view(driver) == [],
          "the name is typed on the device's keyboard alone")
    type_text(driver, "Thumbx")
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Backspace", "code": "Backspace",
                                                      "windowsVirtualKeyCode": 8})
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Backspace", "code": "Backspace",
                                                      "windowsVirtualKeyCode": 8})
    type_text(driver, "s")
    taps(driver, "Enter")
    check(wait_for(driver, "PLAY AGAIN (Y/N)") is not None, "the game asks to play again")
    check(wait_until(lambda: keys_on_view(driver) == ["Y", "N"]), "the question offers Y and N: %r" % keys_on_view(driver))
    check(wait_until(lambda: focused(driver) != "typing"), "and no keyboard for it")
    time.sleep(2.5)  # the last tones, and the speaker's rest after a second of silence
    no_timers_while_waiting(driver, "the play-again question")
    landscape(driver)
    screenshot(driver, screens, "phone-landscape-again")
    portrait(driver)
    screenshot(driver, screens, "phone-portrait-again")
    taps(driver, "N")
    check(wait_ended(driver), "N ends the program")
    stored = driver.execute_script("return localStorage.getItem('virxanel.HIGHSCOR');") or ""
    check(stored.startswith(shown(driver)[0].split()[2] + ',"Thumbs"'),
          "the name typed (Backspace mending it) is kept with the score: %r" % stored[:30])
    taps(driver, "Enter")
    check(wait_until(lambda: driver.execute_script("return vxPage.runs === 2 && !vxPage.ended;")),
          "a press after the end plays again")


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


def pad(driver, call, hold=0.12):
    """Presses what `call` (with %s for pressed or not) names, for `hold` s."""
    driver.execute_script("testPad." + call % "true")
    time.sleep(hold)
    driver.execute_script("testPad." + call % "false")
    time.sleep(0.1)


def gamepad_game(driver, url):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PAD_SCRIPT})
    driver.get(url + "?seed=1")
    check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the gamepad page starts")
    check(not driver.execute_script("return vxPage.readingPads();"), "no pad, no polling")
    driver.execute_script("testPad.plug();")
    check(wait_until(lambda: driver.execute_script("return vxPage.readingPads();")), "a pad plugged in is picked up")
    # Start is Enter: it leaves the instructions (and so answers the skill
    # level with an empty line), then answers the junk rows and the erase
    # question.
    pad(driver, "button(9, %s)")
    check(wait_for(driver, "Skill level (1-7)? 1") is not None, "Start leaves the instructions")
    pad(driver, "button(9, %s)")
    check(wait_until(lambda: shown(driver)[9][56] == "0"), "Start answers the junk rows")
    pad(driver, "button(9, %s)")
    check(wait_for(driver, "Ready or Not") is not None, "Start answers the erase question")
    pad(driver, "button(9, %s)")
    check(wait_for(driver, "HIGH SCORES") is not None, "Start starts the game")
    wait_until(lambda: well_left(driver) is not None)
    before = len(taken_keys(driver))
    pad(driver, "button(14, %s)", hold=1.3)
    pad(driver, "stick(%s ? 0.9 : 0)")
    pad(driver, "button(0, %s)")
    pad(driver, "button(12, %s)")
    pad(driver, "button(1, %s)")
    time.sleep(0.3)
    took = taken_keys(driver)[before:]
    check(took.count(LEFT) >= 6, "the d-pad held left repeats: %d keys" % took.count(LEFT))
    check(took[-4:] == [RIGHT, ROTATE, ROTATE, "20"],
          "stick right, A, d-pad up and B: right, rotate, rotate, drop (%r)" % (took[-6:],))
    pad(driver, "button(8, %s)")
    check(wait_for(driver, "ENTER NAME (8 LETTERS)") is not None, "Back gives up the game")
    pad(driver, "button(9, %s)")
    check(wait_for(driver, "PLAY AGAIN (Y/N)") is not None, "Start enters the name")
    pad(driver, "button(9, %s)")
    check(wait_ended(driver), "Start at the question ends the program, as Enter does")
    driver.execute_script("testPad.unplug();")
    check(wait_until(lambda: not driver.execute_script("return vxPage.readingPads();")),
          "an unplugged pad is no longer polled")


def main():
    folder, screens = sys.argv[1], sys.argv[2]
    os.makedirs(screens, exist_ok=True)
    with serve(folder) as url:
        with chromium(900, 900) as driver:
            phone_game(driver, url, screens)
            noise = warnings(driver)
            check(not noise, "no warning or error in the phone's console: %r" % (noise,))
        with chromium(1000, 700) as driver:
            gamepad_game(driver, url)
            noise = warnings(driver)
            check(not noise, "no warning or error in the gamepad page's console: %r" % (noise,))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
