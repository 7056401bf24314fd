"""The page installable and playable offline, in headless Chromium.

    web_offline_test.py WEB_FOLDER

The manifest names the game, opens it standalone on black and has its two
icons; DevTools finds nothing that keeps the page from being installed.
After one visit, with the server stopped, a reload plays the game from the
service worker's cache. A new build (here: the same folder with one file
changed and its service worker written anew) replaces the old cache."""

import json
import os
import shutil
import struct
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_browser import Server, check, chromium, failures, wait_for, wait_until, warnings


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def caches(driver):
    return driver.execute_async_script("const done = arguments[0]; caches.keys().then(done, () => done(null));")


def controlled(driver):
    return driver.execute_script("return !!navigator.serviceWorker.controller;")


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "manifest.webmanifest")) as f:
        manifest = json.load(f)
    check(manifest.get("name") == "VIRXANEL" and manifest.get("display") == "standalone" and
          manifest.get("background_color") == "#000000", "the manifest: VIRXANEL, standalone, black: %r" % manifest)
    sizes = {}
    for icon in manifest.get("icons", []):
        sizes[icon["sizes"]] = png_size(os.path.join(folder, icon["src"]))
    check(sizes == {"192x192": (192, 192), "512x512": (512, 512)}, "icons of 192 and 512 pixels: %r" % sizes)

    # A copy of the folder, so that a new build can be made of it here.
    site = tempfile.mkdtemp(prefix="vx-offline-")
    try:
        for name in os.listdir(folder):
            shutil.copy(os.path.join(folder, name), site)
        server = Server(site)
        port = server.httpd.server_address[1]
        with chromium(1000, 700) as driver:
            driver.get(server.url)
            check(wait_for(driver, "Press any Key to Continue", 60) is not None, "the page plays online")
            check(wait_until(lambda: controlled(driver), 20), "the service worker takes the page over")
            names = caches(driver)
            check(names is not None and len(names) == 1 and names[0].startswith("virxanel-"),
                  "one cache, named after the build: %r" % (names,))
            errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors")
            check(errors == [], "nothing keeps the page from being installed: %r" % (errors,))

            server.stop()
            driver.refresh()
            check(wait_for(driver, "Press any Key to Continue", 60) is not None, "offline, a reload starts the game")
            chain = ActionChains(driver)
            for k in (Keys.ENTER, "0", Keys.ENTER, "n", Keys.ENTER, Keys.ENTER):
                chain.send_keys(k).pause(0.1)
            chain.perform()
            check(wait_for(driver, "HIGH SCORES") is not None, "and the game plays offline")

            # A new build: another index.html, so another hash and cache.
            with open(os.path.join(site, "index.html"), "a") as f:
                f.write("<!-- a new build -->\n")
            with open(os.path.join(site, "sw.js")) as f:
                worker = f.read()
            old = names[0] if names else ""
            with open(os.path.join(site, "sw.js"), "w") as f:
                f.write(worker.replace(old, "virxanel-0123456789abcdef"))
            server = Server(site, port)
            driver.refresh()
            replaced = wait_until(lambda: caches(driver) == ["virxanel-0123456789abcdef"], 30)
            check(replaced, "a new build replaces the old cache: %r" % (caches(driver),))
            server.stop()
            noise = [w for w in warnings(driver) if "Failed to load resource" not in w.get("message", "")
                     and "ERR_CONNECTION_REFUSED" not in w.get("message", "")]
            check(not noise, "no other warning or error in the console: %r" % (noise,))
    finally:
        shutil.rmtree(site, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
