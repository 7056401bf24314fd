"""The game in headless Chromium: the page built by `make web`, played with
real key events.

    web_test.py WEB_FOLDER INSTRUCTIONS_RGBA

INSTRUCTIONS_RGBA is the renderer's picture of the instructions page of a run
seeded with 1, drawn natively from the in-memory console (render_screen_tool);
the canvas of a page opened with ?seed=1 must hold exactly those bytes."""

import base64
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_browser import chromium, serve

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
    return ok


def shown(driver):
    return driver.execute_script("return vxPage.shownText();")


def wait_for(driver, text, limit=20.0):
    """Waits until the screen on view shows `text`; the lines, or None."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        lines = shown(driver)
        if any(text in line for line in lines):
            return lines
        time.sleep(0.05)
    print("timed out waiting for %r; the screen shows:" % text)
    print("\n".join(shown(driver)))
    return None


def wait_until(condition, limit=10.0):
    """Polls `condition` until it holds or `limit` seconds have passed; its
    last value. A busy machine makes the page slower, never the check weaker."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.05)


def keys(driver, *sequence):
    chain = ActionChains(driver)
    for k in sequence:
        chain.send_keys(k)
        chain.pause(0.05)
    chain.perform()


def canvas_bytes(driver):
    data = driver.execute_script("""
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
        return btoa(s);""")
    return base64.b64decode(data)


def warnings(driver):
    return [e for e in driver.get_log("browser") if e.get("level") in ("WARNING", "SEVERE")]


def answer_options(driver):
    """From the instructions page to the first falling piece: level 1, no
    junk rows, the well kept from level to level."""
    keys(driver, Keys.ENTER)
    check(wait_for(driver, "Number of initial junk rows") is not None, "the options screen asks its questions")
    keys(driver, "0", Keys.ENTER, "n", Keys.ENTER)
    check(wait_for(driver, "Ready or Not...Press Enter!") is not None, "the options screen is answered")
    keys(driver, Keys.ENTER)
    return wait_for(driver, "HIGH SCORES")


def main():
    folder, instructions_rgba = sys.argv[1], sys.argv[2]
    with serve(folder) as url, chromium(1600, 1000) as driver:
        driver.get(url + "?seed=1")

        # The instructions page, pixel for pixel as the native renderer draws it.
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the title leads to the instructions")
        # The canvas may show the page a frame or more after its text is in place.
        with open(instructions_rgba, "rb") as f:
            expected = f.read()
        end = time.monotonic() + 5
        shown_bytes = canvas_bytes(driver)
        while shown_bytes != expected and time.monotonic() < end:
            time.sleep(0.1)
            shown_bytes = canvas_bytes(driver)
        check(len(shown_bytes) == 720 * 400 * 4, "the canvas is 720x400")
        check(shown_bytes == expected, "the canvas holds exactly the renderer's instructions page")

        scale = driver.execute_script("""
            const c = document.getElementById('screen');
            return [c.getBoundingClientRect().width * devicePixelRatio / c.width,
                    c.getBoundingClientRect().height * devicePixelRatio / c.height,
                    getComputedStyle(c).imageRendering];""")
        check(scale[0] == scale[1] and scale[0] >= 2 and scale[0] == int(scale[0]) and scale[2] == "pixelated",
              "the canvas is scaled by a whole number of device pixels, pixelated (%r)" % (scale,))

        # Browsers let sound start only after a key or a click: none is made sooner.
        check(driver.execute_script("return vxPage.audioState();") == "none",
              "no audio output is opened before the first key")

        # Options, then a piece steered to the left wall and dropped.
        lines = answer_options(driver)
        check(lines is not None, "the game starts with the high-score table beside the well")
        check(driver.execute_script("return vxPage.audioRate();") > 0, "a key starts the audio output")
        keys(driver, *([Keys.ARROW_LEFT] * 10), Keys.SPACE)

        def landed_at_wall():
            lines = shown(driver)
            # Screen column 30 is the well's leftmost; rows 17 to 20 its bottom.
            at_wall = any(line[29] == "\xb1" for line in lines[16:20])
            scored = lines[0].startswith("SCORE = ") and lines[0][8:].split()[0] not in ("0", "")
            return at_wall and scored
        check(wait_until(landed_at_wall), "cursor left and the space bar land a piece at the left wall")
        check(driver.execute_script("return vxPage.samplesSent;") > 0, "the landing's tones reach the speaker")

        # Escape, a new high score under a name (Backspace mends a typo), and N.
        keys(driver, Keys.ESCAPE)
        check(wait_for(driver, "ENTER NAME (8 LETTERS)") is not None, "Escape ends the game with a new high score")
        keys(driver, *"WebTesx", Keys.BACKSPACE, "t", Keys.ENTER)
        check(wait_for(driver, "PLAY AGAIN (Y/N)") is not None, "the game asks to play again")
        keys(driver, "n")
        end = time.monotonic() + 10
        while time.monotonic() < end and not driver.execute_script("return vxPage.ended;"):
            time.sleep(0.05)
        check(driver.execute_script("return vxPage.ended;"), "N ends the program")
        caption = driver.find_element("id", "caption").text
        check("play again" in caption.lower(), "the page offers to start again: %r" % caption)

        stored = driver.execute_script("return localStorage.getItem('virxanel.HIGHSCOR');")
        records = (stored or "").split("\r\n")
        check(len(records) == 11 and records[-1] == "" and '"WebTest"' in records[0],
              "localStorage holds the ten records, the new one first: %r" % (records[:2],))
        score = records[0].split(",")[0] if records else ""

        # A key starts the program again from the title.
        frames = driver.execute_script("return vxPage.frames;")
        keys(driver, "x")
        check(wait_until(lambda: driver.execute_script(
                  "return vxPage.runs === 2 && !vxPage.ended && vxPage.frames > arguments[0];", frames)),
              "a key after the end plays again")

        # Reloaded, the page reads the stored table back.
        driver.refresh()
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the reloaded page starts again")
        lines = answer_options(driver)
        table = "\n".join(lines or [])
        check("WebTest" in table and (" %s " % score) in table, "the high-score table shows the stored score")

        # A damaged value is read as a damaged file: the game still starts.
        driver.execute_script("localStorage.setItem('virxanel.HIGHSCOR', 'x\u0100\\r\\n\"');")
        driver.refresh()
        time.sleep(1.5)
        wait_until(lambda: driver.execute_script("return vxPage.frames > 0 || vxPage.ended;"))
        check(driver.execute_script("return vxPage.frames > 0 && !vxPage.ended;"),
              "a damaged stored table does not stop the game")

        noise = warnings(driver)
        check(not noise, "no warning or error in the browser's console: %r" % (noise,))

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
