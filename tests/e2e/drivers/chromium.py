"""The page outlet: the folder that `make web` builds, served on a free
loopback port and played in headless Chromium under chromedriver with real
key events, a phone's touch screen (Input.dispatchTouchEvent) and its
keyboard. Everything the tests know of the page (its element ids, its
buttons, the vxPage object it keeps for tests) is here, in Page.

  with serve(folder) as url, chromium(1600, 1000) as driver:
      page = Page(driver)
      page.open(url + "?seed=1")
      page.wait_for("Press any Key to Continue", 60)   # the rows on view once they show it
      page.keys(Keys.ENTER)

Shared by the page's tests and its benchmark (bench/web_bench.py)."""

import base64
import contextlib
import functools
import glob
import http.server
import os
import re
import shutil
import struct
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

from drivers.poll import Timeout, wait_until


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """The folder on 127.0.0.1 at a free port (or `port`), until stop()."""

    def __init__(self, folder, port=0):
        handler = functools.partial(QuietHandler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


@contextlib.contextmanager
def serve(folder):
    """Serves `folder` on 127.0.0.1 at a free port; yields the page's URL."""
    server = Server(folder)
    try:
        yield server.url
    finally:
        server.stop()


@contextlib.contextmanager
def chromium(width=1000, height=600, downloads=None):
    """A headless Chromium under chromedriver in a fresh profile, with its
    console log kept; files it downloads go to `downloads` when given."""
    profile = tempfile.mkdtemp(prefix="vx-chromium-")
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height)):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(options=options,
                              service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"))
    try:
        if downloads:
            driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": str(downloads), "eventsEnabled": True})
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def phone(driver, width=390, height=844, ratio=3):
    """The page as a phone shows it: a touch screen of `width` x `height`
    CSS pixels at `ratio` device pixels each."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def safe_areas(driver, top=0, right=0, bottom=0, left=0):
    """The phone's safe areas as the page reads them (env(safe-area-inset-*)),
    in CSS pixels. Chromium stands in for a phone's notch, rounded corners
    and home bar with these four insets; it cannot show their real shapes."""
    driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride",
                           {"insets": {"top": top, "right": right, "bottom": bottom, "left": left}})


def centre_of(driver, label):
    """The middle of the visible button named `label`, or None."""
    return driver.execute_script("""
        for (const b of document.querySelectorAll('button')) {
          const name = b.getAttribute('aria-label') || b.textContent.trim();
          const r = b.getBoundingClientRect();
          if (name === arguments[0] && r.width > 0 && r.height > 0)
            return [r.left + r.width / 2, r.top + r.height / 2];
        }
        return null;""", label)


def finger(driver, at):
    """A finger put down at `at` (x, y in CSS pixels); lift() takes it off."""
    point = {"x": at[0], "y": at[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})


def lift(driver):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


# The keys the game takes, as the page's recording writes them.
LEFT, RIGHT, ROTATE, DROP = "004b", "004d", "0048", "20"

# Which buttons are on view, by the names a player reads (their aria-label
# or their text), among those that `selector` picks.
BUTTONS_ON_VIEW = """
    return [...document.querySelectorAll(arguments[0])].filter(b => b.getBoundingClientRect().width > 0)
      .map(b => b.getAttribute('aria-label') || b.textContent.trim().split('\\n')[0]);"""

# The page's picture and what lies around it, in CSS pixels; the device
# pixels a CSS pixel and the canvas's rows.
LAYOUT = """
    const box = id => document.getElementById(id).getBoundingClientRect();
    const c = box('screen');
    return {w: innerWidth, h: innerHeight, left: c.left, right: c.right, top: c.top, bottom: c.bottom,
            width: c.width, height: c.height,
            scrollW: document.scrollingElement.scrollWidth, scrollH: document.scrollingElement.scrollHeight,
            scrolled: scrollX !== 0 || scrollY !== 0,
            move: box('move').toJSON(), act: box('act').toJSON(),
            scale: c.width * devicePixelRatio / document.getElementById('screen').width,
            scaleY: c.height * devicePixelRatio / document.getElementById('screen').height,
            ratio: devicePixelRatio, rows: document.getElementById('screen').height,
            pixelated: getComputedStyle(document.getElementById('screen')).imageRendering};"""


# The tab's picture (a screenshot of the canvas's box, base64 PNG, in device
# pixels) against the canvas: each pixel of it to the canvas pixel nearest
# its centre. Calls back its size, how many of its pixels differ from that
# canvas pixel (a picture row or column shown a device pixel longer or
# shorter than the rule puts it) and how many have a colour that the canvas
# holds nowhere (two colours mixed: blurred).
PICTURE_ON_SCREEN = """
    const done = arguments[arguments.length - 1];
    const image = new Image();
    image.onload = () => {
      const c = document.getElementById('screen');
      const shot = new OffscreenCanvas(image.width, image.height).getContext('2d', {willReadFrequently: true});
      shot.drawImage(image, 0, 0);
      const got = shot.getImageData(0, 0, image.width, image.height).data;
      const want = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < want.length; i += 4) colours.add((want[i] << 16) | (want[i + 1] << 8) | want[i + 2]);
      let moved = 0, mixed = 0;
      for (let y = 0; y < image.height; y++) {
        const row = Math.floor((y + 0.5) * c.height / image.height);
        for (let x = 0; x < image.width; x++) {
          const at = (y * image.width + x) * 4;
          const from = (row * c.width + Math.floor((x + 0.5) * c.width / image.width)) * 4;
          if (!colours.has((got[at] << 16) | (got[at + 1] << 8) | got[at + 2])) mixed++;
          if (got[at] !== want[from] || got[at + 1] !== want[from + 1] || got[at + 2] !== want[from + 2]) moved++;
        }
      }
      done({width: image.width, height: image.height, moved: moved, mixed: mixed});
    };
    image.onerror = () => done(null);
    image.src = 'data:image/png;base64,' + arguments[0];"""


class Page:
    """The game's page in a browser tab: keys, taps and files in; the rows
    on view, the canvas, the page's buttons and storage out. Checks that
    fail say what the page shows (failure())."""

    def __init__(self, driver):
        self.driver = driver
        # Console messages that the test expects (parts of their text).
        self.expected_noise = []

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def state(self, name):
        """A figure the page keeps for its tests (vxPage.NAME): ended, runs,
        frames, replaying, samplesSent."""
        return self.script("return vxPage.%s;" % name)

    def open(self, url):
        self.driver.get(url)

    # --- the screen on view

    def shown(self):
        """The 25 rows on view, CP437 codes as characters."""
        return self.script("return vxPage.shownText();")

    def shown_glyphs(self):
        """The 25 rows on view as the page draws them (the glyphs of codes
        below 32 as codes too)."""
        return self.script("return vxPage.shownText(true);")

    def screen_text(self):
        """The screen on view as a terminal would show it."""
        try:
            return "\n".join(as_terminal(self.shown_glyphs()))
        except Exception as error:  # a page between loads has no screen
            return "(no screen: %s)" % str(error).splitlines()[0]

    def failure(self, what):
        """`what`, and the screen on view, for a failing check."""
        return "%s\nthe page shows:\n%s" % (what, self.screen_text())

    def wait(self, condition, what, limit=10.0):
        """The first true value of `condition` within `limit` seconds;
        Timeout naming `what` (a text, or a function that tells it then) and
        showing the screen when none comes."""
        value = wait_until(condition, limit)
        if not value:
            raise Timeout(self.failure("%s (not within %g s)" % (what() if callable(what) else what, limit)))
        return value

    def wait_for(self, text, limit=20.0):
        """The rows on view once one of them shows `text`."""
        return self.wait(lambda: (lambda rows: rows if any(text in r for r in rows) else None)(self.shown()),
                         "no %r on the screen" % text, limit)

    def wait_ended(self, limit=10.0):
        return self.wait(lambda: self.state("ended"), "the program did not end", limit)

    def canvas(self):
        """The canvas's RGBA bytes."""
        data = self.script("""
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
            return btoa(s);""")
        return base64.b64decode(data)

    def layout(self):
        """Where the picture and the controls lie, the viewport's size and
        scrolling, the picture's scale in device pixels and its rendering."""
        return self.script(LAYOUT)

    def cut_off(self):
        """The buttons and lines of the page that lie partly outside the viewport."""
        return self.script("""
            return [...document.querySelectorAll('button, #caption, select')].filter(e => {
              const r = e.getBoundingClientRect();
              return r.width > 0 && (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 ||
                                     r.bottom > innerHeight + 0.5);
            }).map(e => e.getAttribute('aria-label') || e.textContent.trim());""")

    def screenshot(self, path):
        """What the tab shows, as a PNG at `path`."""
        data = self.driver.execute_cdp_cmd("Page.captureScreenshot", {})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def picture_on_screen(self):
        """The picture as the tab shows it, against the canvas it shows
        (PICTURE_ON_SCREEN): {width, height, moved, mixed}."""
        at = self.layout()
        clip = {"x": at["left"], "y": at["top"], "width": at["width"], "height": at["height"], "scale": 1}
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"clip": clip})["data"]
        return self.driver.execute_async_script(PICTURE_ON_SCREEN, shot)

    def before_each_load(self, source):
        """A script that runs in the tab before the page's own, at each load."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    # --- a keyboard

    def keys(self, *sequence, pause=0.05):
        """Keys as a keyboard types them (selenium's Keys, or characters)."""
        chain = ActionChains(self.driver)
        for key in sequence:
            chain.send_keys(key).pause(pause)
        chain.perform()

    def raw_key(self, key, code):
        """A key that types no text (Backspace: 8) as the device's keyboard sends it."""
        for kind in ("rawKeyDown", "keyUp"):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                                   "windowsVirtualKeyCode": code})

    def type_text(self, text):
        """Text as a device's own keyboard hands it to the focused field."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    # --- a phone's touch screen

    def phone(self, width=390, height=844, ratio=3):
        phone(self.driver, width, height, ratio)

    def safe_areas(self, **insets):
        safe_areas(self.driver, **insets)

    def tap_at(self, at):
        finger(self.driver, at)
        lift(self.driver)

    def tap_picture(self):
        """A finger on the middle of the picture."""
        at = self.layout()
        self.tap_at(((at["left"] + at["right"]) / 2, (at["top"] + at["bottom"]) / 2))

    def controls(self):
        """Every control on view (button, select), by name: its box in CSS
        pixels [left, top, right, bottom]."""
        return self.script("""
            const out = {};
            for (const e of document.querySelectorAll('button, select')) {
              const r = e.getBoundingClientRect();
              if (r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden')
                out[e.getAttribute('aria-label') || e.id || e.textContent.trim()] = [r.left, r.top, r.right, r.bottom];
            }
            return out;""")

    def touch(self, label, hold=0.0):
        """A finger on the button named `label`, lifted after `hold` seconds."""
        at = centre_of(self.driver, label)
        assert at is not None, self.failure("no button %r on view" % label)
        finger(self.driver, at)
        if hold:
            time.sleep(hold)
        lift(self.driver)

    def taps(self, *labels, pause=0.08):
        for label in labels:
            self.touch(label)
            time.sleep(pause)

    def focused(self):
        """The id of the element that has the focus ("typing" is the hidden
        field that brings up the device's keyboard)."""
        return self.script("return document.activeElement && document.activeElement.id;")

    # --- the page's own buttons

    def buttons_on_view(self, selector):
        return self.script(BUTTONS_ON_VIEW, selector)

    def controls_on_view(self):
        """The touch controls and keys that the page shows (none on a desktop):
        the buttons that press a key, the Keyboard key and Give up."""
        return self.buttons_on_view("[data-key], #keyboard, #give-up")

    def moves_on_view(self):
        """The six touch controls of play on view, sorted."""
        return sorted(self.buttons_on_view("#move button, #act button, #give-up"))

    def keypad_on_view(self):
        """The page's own keys on view: digits, Y, N, Backspace."""
        return self.buttons_on_view("#keypad [data-key]")

    def offered(self):
        """Every button of the keypad's band on view: its keys, Keyboard,
        Play and the sharing buttons."""
        return self.buttons_on_view("#keypad button")

    def share_on_view(self):
        return self.buttons_on_view(".share")

    def share(self, label):
        """A click on the sharing button `label` ("Save this game", ...)."""
        self.script("""
            for (const b of document.querySelectorAll('#keypad button, #tools button'))
              if (b.textContent.trim() === arguments[0] && b.getBoundingClientRect().width > 0) { b.click(); return; }
            throw new Error('no button ' + arguments[0]);""", label)

    def caption(self):
        return self.driver.find_element("id", "caption").text

    def message(self):
        """The line that tells what the page could not do."""
        return self.driver.find_element("id", "message").text

    def sound_switch(self):
        self.script("document.querySelector('button[aria-label=\"Sound\"]').click();")

    def sound(self):
        """The sound switch (aria-checked), what the page stored of it and
        its audio output's state."""
        return self.script("""
            const b = document.querySelector('button[aria-label="Sound"]');
            return [b.getAttribute('aria-checked'), localStorage.getItem('virxanel.sound'), vxPage.audioState()];""")

    def shape_switch(self):
        """The switch of the picture's shape (aria-checked and its text),
        what the page stored of it and the shape on view."""
        return self.script("""
            const b = document.getElementById('aspect');
            return [b.getAttribute('aria-checked'), b.textContent, localStorage.getItem('virxanel.aspect'),
                    vxPage.shape()];""")

    def audio(self):
        """The audio output: its state ("none" before one is opened) and rate."""
        return self.script("return [vxPage.audioState(), vxPage.audioRate()];")

    # --- recordings

    def set_speed(self, speed):
        self.script("""
            const s = document.getElementById('speed');
            s.value = String(arguments[0]);
            s.dispatchEvent(new Event('change'));""", speed)

    def open_file(self, path):
        """`path` chosen in the page's file picker."""
        document = self.driver.execute_cdp_cmd("DOM.getDocument", {})
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": document["root"]["nodeId"],
                                                                 "selector": "#open-file"})
        self.driver.execute_cdp_cmd("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [str(path)]})

    def drop_file(self, name, data):
        """A file `name` holding `data` dropped on the picture."""
        self.script("""
            const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
            const drop = new DataTransfer();
            drop.items.add(new File([bytes], arguments[0]));
            document.getElementById('screen').dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true}));
            """, name, base64.b64encode(data).decode())

    def watch_replay(self, start, what, limit=120.0):
        """A recording opened by calling `start` (open_file, drop_file, a
        link), watched to its end: the rows on view then. Timeout naming
        `what` when the recorded game is not shown or does not end."""
        runs = self.state("runs")
        start()
        self.wait(lambda: self.state("runs") > runs and self.state("replaying"),
                  "%s: the recorded game is not shown" % what)
        self.wait(lambda: self.state("ended"), "%s: the replay does not end" % what, limit)
        return self.shown()

    def recording(self):
        return self.script("return vxPage.recordingText();")

    def taken_keys(self):
        """The keys the game took so far, as the hex of its recording."""
        return [line.split()[4] for line in self.recording().splitlines() if line.startswith("key ")]

    def clipboard(self):
        return self.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, () => done(''));")

    # --- the page's storage

    def stored_table(self):
        return self.script("return localStorage.getItem('virxanel.HIGHSCOR');")

    def store_table(self, text):
        self.script("localStorage.setItem('virxanel.HIGHSCOR', arguments[0]);", text)

    def caches(self):
        """The names of the service worker's caches (None when unreadable)."""
        return self.driver.execute_async_script(
            "const done = arguments[0]; caches.keys().then(done, () => done(null));")

    def controlled(self):
        return self.script("return !!navigator.serviceWorker.controller;")

    # --- the console

    def noise(self):
        """The warnings and errors in the browser's console since the last
        look, but those the test expects."""
        return [entry for entry in self.driver.get_log("browser") if entry.get("level") in ("WARNING", "SEVERE")
                and not any(part in entry.get("message", "") for part in self.expected_noise)]


# The glyphs of code page 437 below 32, as a terminal draws them; Python's
# cp437 codec keeps those as control characters.
LOW_GLYPHS = " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
             "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def as_terminal(rows):
    """Rows of CP437 codes as a terminal shows them: Unicode, no trailing blanks."""
    return ["".join(LOW_GLYPHS[ord(c)] if ord(c) < 32 else bytes([ord(c)]).decode("cp437") for c in row).rstrip()
            for row in rows]


def downloaded(folder, pattern, limit=20.0):
    """The path of the one finished download in `folder` whose name matches
    `pattern`, or None."""
    def done():
        names = [n for n in os.listdir(folder) if re.fullmatch(pattern, n)]
        return names if names and not glob.glob(os.path.join(folder, "*.crdownload")) else None
    names = wait_until(done, limit)
    return os.path.join(folder, names[0]) if names and len(names) == 1 else None


def png_pixels(path):
    """The RGBA bytes of an 8-bit RGBA PNG, and its size."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour == 6, "%s is not 8-bit RGBA" % path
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
