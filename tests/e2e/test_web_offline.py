"""The page installable and playable offline, in headless Chromium. The
manifest names the game, opens it standalone on black and has its two
icons; DevTools finds nothing that keeps the page from being installed.
After one visit, with the server stopped, a reload plays the game from the
service worker's cache. A new build (here: the same folder with one file
changed and its service worker written anew) replaces the old cache."""

import json
import shutil
import struct

from selenium.webdriver.common.keys import Keys

from drivers.chromium import Server


def png_size(path):
    head = path.read_bytes()[:24]
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def test_the_manifest_and_its_icons(web_folder):
    manifest = json.loads((web_folder / "manifest.webmanifest").read_text())
    assert (manifest.get("name"), manifest.get("display"), manifest.get("background_color")) == \
        ("VIRXANEL", "standalone", "#000000"), "the manifest is not VIRXANEL, standalone, black: %r" % manifest
    sizes = {icon["sizes"]: png_size(web_folder / icon["src"]) for icon in manifest.get("icons", [])}
    assert sizes == {"192x192": (192, 192), "512x512": (512, 512)}, "not icons of 192 and 512 pixels: %r" % sizes


def test_offline_and_a_new_build(web_folder, browser, tmp_path):
    # A copy of the folder, so that a new build can be made of it here.
    site = tmp_path / "site"
    shutil.copytree(web_folder, site)
    server = Server(site)
    try:
        page = browser(1000, 700)
        # A page whose server is gone fails to load what it asks for.
        page.expected_noise = ["Failed to load resource", "ERR_CONNECTION_REFUSED"]
        page.open(server.url)
        page.wait_for("Press any Key to Continue", 60)
        page.wait(page.controlled, "the service worker does not take the page over", 20)
        names = page.caches()
        assert names is not None and len(names) == 1 and names[0].startswith("virxanel-"), \
            "not one cache, named after the build: %r" % (names,)
        errors = page.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors")
        assert errors == [], "something keeps the page from being installed: %r" % (errors,)

        server.stop()
        page.driver.refresh()
        page.wait_for("Press any Key to Continue", 60)
        page.keys(Keys.ENTER, "0", Keys.ENTER, "n", Keys.ENTER, Keys.ENTER, pause=0.1)
        page.wait_for("HIGH SCORES")

        # A new build: another index.html, so another hash and cache.
        with open(site / "index.html", "a") as f:
            f.write("<!-- a new build -->\n")
        worker = (site / "sw.js").read_text()
        (site / "sw.js").write_text(worker.replace(names[0], "virxanel-0123456789abcdef"))
        server = Server(site, server.port)
        page.driver.refresh()
        page.wait(lambda: page.caches() == ["virxanel-0123456789abcdef"],
                  lambda: "a new build does not replace the old cache: %r" % (page.caches(),), 30)
    finally:
        server.stop()
