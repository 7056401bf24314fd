"""The game in headless Chromium: the page built by `make web`, played with
real key events.

    web_test.py WEB_FOLDER INSTRUCTIONS_RGBA

INSTRUCTIONS_RGBA is the renderer's picture of the instructions page of a run
seeded with 1, drawn natively from the in-memory console (render_screen_tool);
the canvas of a page opened with ?seed=1 must hold exactly those bytes."""

import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_browser import (canvas_bytes, check, chromium, failures, serve, shown, wait_for, wait_until,
                         warnings)

def keys(driver, *sequence):
    chain = ActionChains(driver)
    for k in sequence:
        chain.send_keys(k)
        chain.pause(0.05)
    chain.perform()


def controls_on_view(driver):
    """The touch controls and keys that the page shows: none on a desktop."""
    return driver.execute_script("""
        return [...document.querySelectorAll('#move button, #act button, #keypad button')]
          .filter(b => b.getBoundingClientRect().width > 0).map(b => b.getAttribute('aria-label') || b.textContent);""")


def share_on_view(driver):
    return driver.execute_script("""
        return [...document.querySelectorAll('#tools .share')].filter(b => b.getBoundingClientRect().width > 0)
          .map(b => b.textContent.trim().split('\\n')[0]);""")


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

        # A desktop shows no touch controls, and nothing to share while a game is played.
        check(controls_on_view(driver) == [], "a desktop page shows no on-screen controls: %r" % controls_on_view(driver))
        check(share_on_view(driver) == [], "nothing to share before a game has ended: %r" % share_on_view(driver))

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
        offered = wait_until(lambda: share_on_view(driver))
        check(offered == ["Save this game", "Copy a link to this game", "Open a game", "Save picture"],
              "the play-again question offers the game to share: %r" % (offered,))
        check(controls_on_view(driver) == [], "and still no on-screen keys on a desktop")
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

        # The sound switch: off, the page opens no audio output, and that is
        # remembered; on again, the sound comes back.
        def sound():
            return driver.execute_script("""
                const b = document.querySelector('button[aria-label="Sound"]');
                return [b.getAttribute('aria-checked'), localStorage.getItem('virxanel.sound'), vxPage.audioState()];""")
        driver.execute_script("document.querySelector('button[aria-label=\"Sound\"]').click();")
        check(sound() == ["false", "off", "none"], "the sound switch turns the sound off: %r" % (sound(),))
        driver.refresh()
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the page starts again")
        keys(driver, Keys.ENTER)
        check(wait_for(driver, "Skill level") is not None and sound() == ["false", "off", "none"],
              "the switch is remembered: a key opens no audio output: %r" % (sound(),))
        driver.execute_script("document.querySelector('button[aria-label=\"Sound\"]').click();")
        check(wait_until(lambda: driver.execute_script("return vxPage.audioRate();") > 0) and
              sound()[:2] == ["true", "on"], "switched on, the audio output opens: %r" % (sound(),))

        # A damaged value is read as a damaged file: the game still starts.
        driver.execute_script("localStorage.setItem('virxanel.HIGHSCOR', 'x\u0100\\r\\n\"');")
        driver.refresh()
        time.sleep(1.5)
        wait_until(lambda: driver.execute_script("return vxPage.frames > 0 || vxPage.ended;"))
        check(driver.execute_script("return vxPage.frames > 0 && !vxPage.ended;"),
              "a damaged stored table does not stop the game")

        # A tab too small for even one device pixel per pixel: scaled down to
        # fit, never cut.
        driver.set_window_size(520, 420)
        time.sleep(0.5)
        small = driver.execute_script("""
            const c = document.getElementById('screen').getBoundingClientRect();
            return [c.left, c.top, c.right, c.bottom, innerWidth, innerHeight, c.width / c.height,
                    document.scrollingElement.scrollHeight];""")
        check(small[0] >= 0 and small[1] >= 0 and small[2] <= small[4] and small[3] <= small[5] and
              abs(small[6] - 1.8) < 0.01 and small[7] <= small[5],
              "a small tab shows the whole picture, scaled down, and does not scroll: %r" % (small,))

        noise = warnings(driver)
        check(not noise, "no warning or error in the browser's console: %r" % (noise,))

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
