"""Figures of the browser build, each beside its goal:

    web_bench.py WEB_FOLDER [IDLE_SECONDS]

- the folder's size, every file gzipped;
- from loading the page to the first frame of the title, in headless
  Chromium (the median of several fresh loads, and the slowest);
- the tab's CPU time while a level-1 piece falls untouched: the renderer
  process's CPU time that DevTools reports (Performance.getMetrics'
  ProcessTime), per second of wall time; on a desktop, and on a phone's
  touch screen with its controls shown;
- on that phone, from a finger on Left or Right to the frame on the canvas
  that shows the piece moved (the median of many presses, and the slowest);
- the length of a link to the level-advance game of tests/replays."""

import base64
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from drivers.chromium import centre_of, chromium, finger, lift, phone, serve  # noqa: E402

REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "replays")
PRESSES = 30

LOADS = 5


def row(figure, measured, goal, ok):
    """One row of the bench table, in the columns of bench/figures.h; `ok`
    None for a figure without a goal of its own."""
    verdict = "info" if ok is None else "met" if ok else "MISSED"
    print("%-62s %-30s %-18s %s" % (figure, measured, goal, verdict), flush=True)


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


def into_play(driver, url):
    driver.get(url + "?seed=1")
    wait_until(driver, shows("Press any Key to Continue"))
    chain = ActionChains(driver)
    for k in (Keys.ENTER, "0", Keys.ENTER, "n", Keys.ENTER):
        chain.send_keys(k).pause(0.05)
    chain.perform()
    wait_until(driver, shows("Ready or Not...Press Enter!"))
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    wait_until(driver, shows("HIGH SCORES"))


def idle_cpu(driver, url, seconds):
    into_play(driver, url)
    time.sleep(1.0)
    driver.execute_cdp_cmd("Performance.enable", {})
    before_cpu, before = process_seconds(driver), time.monotonic()
    time.sleep(seconds)
    used, wall = process_seconds(driver) - before_cpu, time.monotonic() - before
    still_playing = driver.execute_script(shows("SCORE ="))
    return 100.0 * used / wall, still_playing


def touch_latency(driver, url):
    """Milliseconds from each touch on Left or Right (its event's time) to
    the next frame presented, which shows the piece moved: the median and
    the slowest. The presses go back and forth, so that each moves it."""
    phone(driver)
    into_play(driver, url)
    driver.execute_script("""
        window.benchTimes = [];
        let pressed = -1;
        document.addEventListener('pointerdown', e => { pressed = e.timeStamp; }, true);
        vxPage.onPresent = () => {
          if (pressed >= 0) { window.benchTimes.push(performance.now() - pressed); pressed = -1; }
        };""")
    for i in range(PRESSES):
        finger(driver, centre_of(driver, "Left" if i % 2 == 0 else "Right"))
        lift(driver)
        time.sleep(0.15)
    times = driver.execute_script("return window.benchTimes;")
    return statistics.median(times), max(times), len(times)


def link_length(driver, url):
    """The characters of a link to the level-advance game, as the page
    makes it."""
    driver.get(url)
    wait_until(driver, shows("Press any Key to Continue"))
    with open(os.path.join(REPLAYS, "level_advance.vxr"), "rb") as f:
        data = base64.b64encode(f.read()).decode()
    driver.execute_script("""
        const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
        const drop = new DataTransfer();
        drop.items.add(new File([bytes], 'level_advance.vxr'));
        document.dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true}));""", data)
    wait_until(driver, "return vxPage.replaying;")
    link = driver.execute_async_script("const done = arguments[0]; vxPage.linkTo().then(done);")
    return len(link)


def main():
    folder = sys.argv[1]
    idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0

    size = gzipped_size(folder)
    row("Browser: build/web, every file gzipped", "%.1f KB" % (size / 1024), "< 100 KB", size < 100 * 1024)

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
        with chromium() as driver:
            phone(driver)
            share, playing = idle_cpu(driver, url, idle_seconds)
        row("Browser: tab CPU on a phone, controls shown, %.0f s" % idle_seconds, "%.2f %% of a core" % share,
            "<= 2 %", share <= 2.0 and playing)

        with chromium() as driver:
            median, slowest, count = touch_latency(driver, url)
        frame = 1000.0 / 60
        row("Browser: touch press to the changed frame (median of %d)" % count, "%.1f ms" % median,
            "<= 16.7 ms", median <= frame)
        row("  slowest of those presses", "%.1f ms" % slowest, "-", None)

        with chromium() as driver:
            length = link_length(driver, url)
        row("Browser: a link to the level-advance game", "%d characters" % length, "<= 4000", length <= 4000)
    return 0


if __name__ == "__main__":
    sys.exit(main())
