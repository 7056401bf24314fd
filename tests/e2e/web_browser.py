"""Headless Chromium on the web build: serves a folder on a free loopback
port and opens it in a fresh browser profile, and the steps every browser
test takes (reading the screen on view, waiting for a text, typing, tapping
a button as a finger does, a phone's screen). Shared by the web tests and
the web benchmark."""

import base64
import contextlib
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """The folder on 127.0.0.1 at a free port, until stop()."""

    def __init__(self, folder, port=0):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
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
    """A headless Chromium under chromedriver, with its console log kept;
    files it downloads go to `downloads` when given."""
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
                                   {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True})
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


# --- checks, a line each ---

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def warnings(driver):
    return [e for e in driver.get_log("browser") if e.get("level") in ("WARNING", "SEVERE")]


# --- the game on the page ---

def shown(driver):
    """The 25 rows on view, CP437 codes as characters."""
    return driver.execute_script("return vxPage.shownText();")


def wait_until(condition, limit=10.0):
    """Polls `condition` until it holds or `limit` seconds have passed; its
    last value. A busy machine makes the page slower, never the check weaker."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.05)


def wait_for(driver, text, limit=20.0):
    """Waits until the screen on view shows `text`; the lines, or None."""
    lines = wait_until(lambda: (lambda rows: rows if any(text in r for r in rows) else None)(shown(driver)), limit)
    if lines is None:
        print("timed out waiting for %r; the screen shows:" % text)
        print("\n".join(shown(driver)))
    return lines


def wait_ended(driver, limit=10.0):
    return wait_until(lambda: driver.execute_script("return vxPage.ended;"), limit)


def canvas_bytes(driver):
    data = driver.execute_script("""
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
        return btoa(s);""")
    return base64.b64decode(data)


# --- a phone: its screen, and fingers on the page's buttons ---

def phone(driver, width=390, height=844, ratio=3):
    """The page as a phone shows it: a touch screen of `width` x `height`
    CSS pixels at `ratio` device pixels each."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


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


def touch(driver, label, hold=0.0):
    """A finger on the button named `label`, lifted after `hold` seconds."""
    at = centre_of(driver, label)
    if at is None:
        raise AssertionError("no button %r on view" % label)
    point = {"x": at[0], "y": at[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    if hold:
        time.sleep(hold)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def taps(driver, *labels, pause=0.08):
    for label in labels:
        touch(driver, label)
        time.sleep(pause)


def type_text(driver, text):
    """Text as a device's own keyboard hands it to the focused field."""
    driver.execute_cdp_cmd("Input.insertText", {"text": text})
