"""Games recorded, saved, opened, linked and watched faster on the page, in
headless Chromium; and the recordings crossing between the page and the
terminal (web_share_test.sh runs the terminal's side).

    web_share_test.py record WEB_FOLDER WORK
        plays a game on the page and saves it: WORK/page.vxr, and the screen
        it ended on, WORK/page-screen.txt (UTF-8, as a terminal shows it)
    web_share_test.py terminal WEB_FOLDER WORK
        opens WORK/terminal.vxr, a game recorded in the terminal, with the
        file picker, watched at 8x: it ends on WORK/terminal-screen.txt
    web_share_test.py replays WEB_FOLDER WORK REPLAY_FOLDER
        opens the recorded games of REPLAY_FOLDER on the page, dropped on
        it, at every speed, then by a link to one; saves a picture; refuses
        what is no recording (web_replay_test.sh)."""

import base64
import glob
import gzip
import os
import re
import struct
import sys
import time
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_browser import (canvas_bytes, check, chromium, failures, serve, shown, wait_ended, wait_for, wait_until,
                         warnings)

# The glyphs of code page 437 below 32, as a terminal draws them; Python's
# cp437 codec keeps those as control characters.
LOW_GLYPHS = " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
             "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def as_terminal(rows):
    """The rows on view as a terminal shows them: Unicode, no trailing blanks."""
    out = []
    for row in rows:
        text = "".join(LOW_GLYPHS[ord(c)] if ord(c) < 32 else bytes([ord(c)]).decode("cp437") for c in row)
        out.append(text.rstrip())
    return out


def keys(driver, *sequence, pause=0.08):
    chain = ActionChains(driver)
    for k in sequence:
        chain.send_keys(k).pause(pause)
    chain.perform()


def share_click(driver, label):
    driver.execute_script("""
        for (const b of document.querySelectorAll('#tools button'))
          if (b.textContent.trim() === arguments[0]) { b.click(); return; }
        throw new Error('no button ' + arguments[0]);""", label)


def downloaded(folder, pattern, limit=20.0):
    """The one finished download whose name matches `pattern`."""
    def done():
        names = [n for n in os.listdir(folder) if re.fullmatch(pattern, n)]
        return names if names and not glob.glob(os.path.join(folder, "*.crdownload")) else None
    names = wait_until(done, limit)
    return os.path.join(folder, names[0]) if names and len(names) == 1 else None


def set_speed(driver, speed):
    driver.execute_script("""
        const s = document.getElementById('speed');
        s.value = String(arguments[0]);
        s.dispatchEvent(new Event('change'));""", speed)


def open_by_picker(driver, path):
    document = driver.execute_cdp_cmd("DOM.getDocument", {})
    node = driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": "#open-file"})
    driver.execute_cdp_cmd("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [path]})


def open_by_drop(driver, name, data):
    driver.execute_script("""
        const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
        const drop = new DataTransfer();
        drop.items.add(new File([bytes], arguments[0]));
        document.getElementById('screen').dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true}));
        """, name, base64.b64encode(data).decode())


def replaying(driver):
    return driver.execute_script("return vxPage.replaying;")


def message(driver):
    return driver.find_element("id", "message").text


def read_expectation(path):
    """The score and the 25 rows (CP437 codes as characters) that a recorded
    game of tests/replays ends on."""
    score, rows = None, []
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if line.startswith(b"score "):
                score = int(line[6:])
            elif line.startswith(b"row "):
                row = re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), line[4:])
                rows.append(row.replace(b"\\\\", b"\\").decode("latin1"))
    return score, rows


def png_pixels(path):
    """The RGBA bytes of an 8-bit RGBA PNG, and its size."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour == 6, "not 8-bit RGBA"
    raw, stride, out, prev = zlib.decompress(chunks[b"IDAT"]), width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return (width, height), bytes(out)


def record(folder, work):
    """A game played on the page and saved, as a player saves it."""
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    with serve(folder) as url, chromium(1200, 800, downloads=downloads) as driver:
        driver.get(url)
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the page starts")
        keys(driver, "2", Keys.ENTER, "3", Keys.ENTER, "n", Keys.ENTER)
        check(wait_for(driver, "Ready or Not...Press Enter!") is not None, "the options are answered")
        keys(driver, Keys.ENTER)
        check(wait_for(driver, "HIGH SCORES") is not None, "the game starts")
        for k in (Keys.ARROW_LEFT, Keys.ARROW_UP, Keys.SPACE, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.SPACE,
                  Keys.ARROW_UP, Keys.ARROW_LEFT, Keys.SPACE):
            time.sleep(0.4)
            keys(driver, k)
        time.sleep(0.5)
        keys(driver, Keys.ESCAPE)
        check(wait_for(driver, "ENTER NAME (8 LETTERS)") is not None, "the game ends with a new high score")
        keys(driver, *"PAGE", Keys.ENTER)
        check(wait_for(driver, "PLAY AGAIN (Y/N)") is not None, "the game asks to play again")
        keys(driver, "n")
        check(wait_ended(driver), "N ends the program")
        rows = driver.execute_script("return vxPage.shownText(true);")
        share_click(driver, "Save this game")
        path = downloaded(downloads, r"virxanel-\d{8}-\d{6}\.vxr")
        check(path is not None, "Save this game downloads virxanel-YYYYMMDD-HHMMSS.vxr: %r" % os.listdir(downloads))
        if path:
            with open(path, "rb") as f:
                text = f.read()
            lines = text.decode("latin1").splitlines()
            check(lines[0] == "VIRXANEL recording 1" and lines[-1] == "end" and
                  any(line.startswith("key ") for line in lines),
                  "it is a whole recording, as --record writes one (%d lines)" % len(lines))
            os.replace(path, os.path.join(work, "page.vxr"))
        with open(os.path.join(work, "page-screen.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(as_terminal(rows)) + "\n")
        noise = warnings(driver)
        check(not noise, "no warning or error in the console: %r" % (noise,))


def replay_to_end(driver, how, expected, expected_score, what, limit=120):
    """Opens a recording by `how` and checks that it ends on the screen
    `expected` (rows as the terminal shows them with as_terminal, or CP437
    rows as they are) and, when given, with `expected_score`."""
    runs = driver.execute_script("return vxPage.runs;")
    how()
    check(wait_until(lambda: driver.execute_script("return vxPage.runs;") > runs and replaying(driver)),
          "%s: the recorded game is shown" % what)
    ended = wait_ended(driver, limit)
    rows = shown(driver)
    kind, want = expected
    seen = driver.execute_script("return vxPage.shownText(true);")
    same = ended and (as_terminal(seen) if kind == "terminal" else rows) == want
    check(same, "%s: it ends on the same screen" % what)
    if not same:
        got = as_terminal(seen) if kind == "terminal" else rows
        for i, (a, b) in enumerate(zip(want, got)):
            if a != b:
                print("row %d: wanted %r\n        shows  %r" % (i + 1, a, b))
    if expected_score is not None:
        check(bool(rows) and rows[0].split()[2] == str(expected_score), "%s: with the score %s" % (what, expected_score))
    return rows


def terminal(folder, work):
    with open(os.path.join(work, "terminal-screen.txt"), encoding="utf-8") as f:
        terminal_rows = [line.rstrip() for line in f.read().split("\n")[:25]]
    terminal_rows += [""] * (25 - len(terminal_rows))
    with serve(folder) as url, chromium(1200, 800) as driver:
        driver.get(url)
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the page starts")
        set_speed(driver, 8)
        replay_to_end(driver, lambda: open_by_picker(driver, os.path.join(work, "terminal.vxr")),
                      ("terminal", terminal_rows), None, "the terminal's recording, at 8x")
        noise = warnings(driver)
        check(not noise, "no warning or error in the console: %r" % (noise,))


def replays(folder, work, replays):
    downloads = os.path.join(work, "page-downloads")
    os.makedirs(downloads, exist_ok=True)
    with serve(folder) as url, chromium(1200, 800, downloads=downloads) as driver:
        driver.execute_cdp_cmd("Browser.grantPermissions", {"origin": url.rstrip("/"),
                                                            "permissions": ["clipboardReadWrite",
                                                                            "clipboardSanitizedWrite"]})
        driver.get(url)
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the page starts")
        table = '9,"KEEP"\r\n' * 10
        driver.execute_script("localStorage.setItem('virxanel.HIGHSCOR', arguments[0]);", table)

        # The recorded games of the tests, dropped on the page, at every
        # speed; one has its speed changed half-way.
        for name, speed, change in (("high_score_name", 8, None), ("junk_rows", 4, None),
                                    ("level_advance", 1, 8), ("level_advance", 4, None)):
            score, rows = read_expectation(os.path.join(replays, name + ".expect"))
            with open(os.path.join(replays, name + ".vxr"), "rb") as f:
                data = f.read()
            set_speed(driver, speed)

            def drop():
                open_by_drop(driver, name + ".vxr", data)
                if change:
                    time.sleep(2)
                    set_speed(driver, change)
            what = "%s.vxr at %dx%s" % (name, speed, " then %dx" % change if change else "")
            replay_to_end(driver, drop, ("cp437", rows), score, what)
        stored = driver.execute_script("return localStorage.getItem('virxanel.HIGHSCOR');")
        check(stored == table, "a replay never writes the stored table")

        # A link to the game on view, copied, and opened in a new page.
        final = shown(driver)
        share_click(driver, "Copy a link to this game")
        link = wait_until(lambda: driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, () => done(''));"))
        check(link.startswith(url + "#replay=") and len(link) <= 4000,
              "the link carries the game in its fragment (%d characters)" % len(link))
        driver.switch_to.new_window("tab")
        driver.get(link)
        check(wait_until(lambda: driver.execute_script("return typeof vxPage === 'object' && vxPage.replaying;"), 30),
              "the link opens the game in a new page")
        set_speed(driver, 8)
        check(wait_ended(driver, 120) and shown(driver) == final, "and replays it to the same final screen")

        # A picture of the screen, as a PNG download.
        share_click(driver, "Save picture")
        path = downloaded(downloads, r"virxanel-\d{8}-\d{6}\.png")
        check(path is not None, "Save picture downloads a PNG: %r" % os.listdir(downloads))
        if path:
            size, pixels = png_pixels(path)
            check(size == (720, 400) and pixels == canvas_bytes(driver), "it holds the picture on view, 720x400")

        # What is not a recording is refused on one line; the page goes on.
        runs = driver.execute_script("return vxPage.runs;")
        for name, data, why in (("big.vxr", b"VIRXANEL recording 1\n" + b"x" * (4 * 1024 * 1024),
                                 "it is larger than 4 MiB, which no recording is"),
                                ("hello.vxr", b"hello\n", "not a VIRXANEL recording"),
                                ("cut.vxr", b"VIRXANEL recording 1\nkey x\n", "damaged recording at line 2")):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            open_by_picker(driver, path)
            told = wait_until(lambda: message(driver).startswith("VIRXANEL cannot replay " + name))
            check(told and why in message(driver) and "\n" not in message(driver),
                  "%s is refused on one line: %r" % (name, message(driver)))
        check(driver.execute_script("return vxPage.runs;") == runs, "and the page keeps what it showed")
        # A link whose gzip would unpack past what a recording may hold is
        # read no further than that.
        bomb = base64.urlsafe_b64encode(gzip.compress(b"VIRXANEL recording 1\n" + bytes(5 * 1024 * 1024)))
        driver.get(url + "#replay=" + bomb.decode().rstrip("="))
        check(wait_until(lambda: "larger than 4 MiB" in message(driver)),
              "a link to more than 4 MiB is refused: %r" % message(driver))
        driver.get(url + "#replay=AAAA")
        check(wait_until(lambda: message(driver).startswith("VIRXANEL cannot replay the link")),
              "a damaged link is told: %r" % message(driver))
        check(wait_for(driver, "Press any Key to Continue", 60) is not None, "and the page plays a game instead")
        noise = warnings(driver)
        check(not noise, "no warning or error in the console: %r" % (noise,))


def main():
    if sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "terminal":
        terminal(sys.argv[2], sys.argv[3])
    else:
        replays(sys.argv[2], sys.argv[3], sys.argv[4])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
