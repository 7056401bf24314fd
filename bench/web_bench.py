"""Figures of the browser build, each beside its goal:

    web_bench.py WEB_FOLDER [IDLE_SECONDS]

- the folder's size, every file gzipped;
- from loading the page to the first frame of the title, in headless
  Chromium (the median of several fresh loads, and the slowest);
- the tab's CPU time while a level-1 piece falls untouched: the renderer
  process's CPU time that DevTools reports (Performance.getMetrics'
  ProcessTime), per second of wall time."""

import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from web_browser import chromium, serve  # noqa: E402

LOADS = 5


def row(figure, measured, goal, ok):
    """One row of the bench table, in the columns of bench/figures.h."""
    print("%-62s %-30s %-18s %s" % (figure, measured, goal, "met" if ok else "MISSED"), flush=True)


def gzipped_size(folder):
    total = 0
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    return total


def wait_until(driver, script, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if driver.execute_script(script):
            return True
        time.sleep(0.02)
    raise RuntimeError("timed out waiting for: " + script)


def shows(text):
    return "return vxPage.shownText().some(l => l.includes(%r));" % text


def process_seconds(driver):
    """CPU time of the tab's renderer process so far, as DevTools counts it."""
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in metrics}["ProcessTime"]


def start_up_ms(driver, url):
    """Milliseconds from the start of loading to the first title frame on
    the canvas (the first picture that is not all black)."""
    driver.get(url)
    wait_until(driver, "return vxPage.firstFrameMs >= 0;")
    return driver.execute_script("return vxPage.firstFrameMs;")


def idle_cpu(driver, url, seconds):
    driver.get(url + "?seed=1")
    wait_until(driver, shows("Press any Key to Continue"))
    chain = ActionChains(driver)
    for k in (Keys.ENTER, "0", Keys.ENTER, "n", Keys.ENTER):
        chain.send_keys(k).pause(0.05)
    chain.perform()
    wait_until(driver, shows("Ready or Not...Press Enter!"))
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    wait_until(driver, shows("HIGH SCORES"))
    time.sleep(1.0)
    driver.execute_cdp_cmd("Performance.enable", {})
    before_cpu, before = process_seconds(driver), time.monotonic()
    time.sleep(seconds)
    used, wall = process_seconds(driver) - before_cpu, time.monotonic() - before
    still_playing = driver.execute_script(shows("SCORE ="))
    return 100.0 * used / wall, still_playing


def main():
    folder = sys.argv[1]
    idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0

    size = gzipped_size(folder)
    row("Browser: build/web, every file gzipped", "%.1f KB" % (size / 1024), "< 300 KB", size < 300 * 1024)

    with serve(folder) as url:
        times = []
        for _ in range(LOADS):
            with chromium() as driver:
                times.append(start_up_ms(driver, url))
        median = statistics.median(times)
        row("Browser: page load to the first title frame (median of %d)" % LOADS, "%.0f ms" % median, "< 300 ms",
            median < 300)
        row("  slowest of those loads", "%.0f ms" % max(times), "< 300 ms", max(times) < 300)

        with chromium() as driver:
            share, playing = idle_cpu(driver, url, idle_seconds)
        row("Browser: tab CPU, level-1 fall, no key, %.0f s" % idle_seconds, "%.2f %% of a core" % share,
            "<= 2 %", share <= 2.0 and playing)
    return 0


if __name__ == "__main__":
    sys.exit(main())
