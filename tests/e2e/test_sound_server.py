"""The recorded games of tests/replays/ played by the real program through a
real sound server: SDL's pulseaudio driver into a PulseAudio daemon of the
test's own (drivers/pulse.py), whose null sink parec records. Every tone in
the capture must be the tone the in-memory machine logs for the same
recording: the same order and frequencies, each as long as its ticks within
1 % (tone_capture.py). So also with the output made slow to open (40 ms,
150 ms) or to close (1.5 s) by a shim preloaded into the program
(tests/machines/sdl/slow_audio_shim.cpp), as a busy sound server is.

The games are a minute or so each and play in real time, so the cases all
play at once, each on a server, a tmux and a folder of its own under the
build folder, before the first case checks its own.

The page too (the build of `make web`, in headless Chromium, which plays
into the same kind of server): it suspends its AudioContext after a second
of silence, and the landing tones that resume it must sound whole."""

import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import time

import pytest

import tone_capture
from drivers.poll import wait_until
from drivers.pulse import SoundServer, nice_player
from drivers.sanitizer import leaks_ignored
from drivers.tmux import Terminal

HERE = pathlib.Path(__file__).resolve().parent
REPLAYS = HERE.parent / "replays"
RECORDINGS = ["high_score_name", "junk_rows", "level_advance"]
FAULTS = {
    "as is": {},
    "opening 40 ms slow": {"VX_TEST_SLOW_OPEN_MS": "40"},
    "opening 150 ms slow": {"VX_TEST_SLOW_OPEN_MS": "150"},
    "closing 1.5 s slow": {"VX_TEST_SLOW_CLOSE_MS": "1500"},
}
CASES = [(recording, fault) for recording in RECORDINGS for fault in FAULTS]
SERVER_HOLDS_MS = 250
# The longest recording plays for 70 s; all of them at once, and the checks.
pytestmark = pytest.mark.timeout(280)


def preload(program, shim):
    """LD_PRELOAD for the shim: a sanitizer build wants its runtime first."""
    libs = subprocess.run(["ldd", str(program)], capture_output=True, text=True).stdout.split("\n")
    asan = [line.split("=>")[1].split()[0] for line in libs if "libasan" in line and "=>" in line]
    return ":".join(asan + [str(shim)])


def last_key_s(recording):
    """When the recording's last key comes, in seconds from the start."""
    keys = [line.split() for line in (REPLAYS / (recording + ".vxr")).read_text().splitlines()
            if line.startswith("key ")]
    return int(keys[-1][3]) / 1e9


def play(program, shim, recording, fault, folder, end_s):
    """The recording played with the fault, and left with a key once its
    last key and last tone are `end_s` seconds behind; what the checks
    need, or the error that stopped it."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    run = folder / "run"
    run.mkdir()
    result = {"folder": folder}
    server = SoundServer(folder / "pulse")
    terminal = Terminal(folder / "tmux")
    capture = None
    try:
        capture = server.record(folder / "capture.raw")
        # Not a leak of the game's: the few bytes that SDL's pulseaudio
        # driver leaves in libpulse at each opening (a bare SDL program that
        # opens and closes leaves them).
        leak_options = leaks_ignored(folder, "libpulse.so")
        # A server that holds a quarter of a second, as a player may set it:
        # the whole test suite runs beside this test, and on a machine that
        # busy, the 40 ms a desktop holds can run dry and leave a hole in a
        # tone (make bench measures the 40 ms, on a machine at rest).
        env = dict(server.client_env(), SDL_AUDIODRIVER="pulseaudio", VX_AUDIO_LOG=str(folder / "audio.log"),
                   PULSE_LATENCY_MSEC=str(SERVER_HOLDS_MS),
                   LSAN_OPTIONS=leak_options, **FAULTS[fault])
        # The shim for the program alone: the shell of the pane, given a
        # sanitizer's runtime, would not start.
        command = [program, "--replay", REPLAYS / (recording + ".vxr")]
        if FAULTS[fault]:
            command = ["env", "LD_PRELOAD=" + preload(program, shim)] + command
        started = time.monotonic()
        pane = terminal.run(nice_player(command), cwd=run, env=env)
        # A replay rests on its last screen until a key ends it; one before
        # its end would stop it there.
        pane.wait_for("PLAY AGAIN (Y/N)", end_s + 30)
        time.sleep(max(0.0, started + end_s + 1.0 - time.monotonic()))
        result["screen"] = pane.screen()
        pane.keys("q")
        result["status"] = pane.wait_exit(20)
        time.sleep(0.5)  # the last samples through the server
        result["openings"] = [dict(zip(line.split()[1::2], map(int, line.split()[2::2])))
                              for line in (folder / "audio.log").read_text().splitlines()]
    except Exception as error:  # reported by the case's own test
        result["error"] = "%s: %s" % (type(error).__name__, error)
    finally:
        if capture:
            capture.stop()
        terminal.stop()
        server.stop()
    return result


@pytest.fixture(scope="module")
def expected(tool):
    """The tones of each recording as the in-memory machine logs them."""
    out = {}
    for recording in RECORDINGS:
        lines = subprocess.run([tool("render_screen_tool"), "tones", REPLAYS / (recording + ".vxr")],
                               capture_output=True, text=True, check=True, timeout=60).stdout.splitlines()
        out[recording] = tone_capture.expected_tones(lines)
    return out


@pytest.fixture(scope="module")
def played(build, program, expected):
    shim = build / "tests" / "slow_audio_shim.so"
    assert shim.exists(), "no shim at %s" % shim
    base = build / "tests" / "sound_server"
    ends = {r: max(last_key_s(r), (expected[r][-1][2] + expected[r][-1][1]) * tone_capture.TICK_S)
            for r in RECORDINGS}
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(CASES)) as pool:
        futures = {case: pool.submit(play, program, shim, *case,
                                     base / ("%s-%s" % (case[0], case[1].replace(" ", "_"))), ends[case[0]])
                   for case in CASES}
        return {case: future.result() for case, future in futures.items()}


@pytest.mark.parametrize("recording,fault", CASES, ids=["%s, %s" % case for case in CASES])
def test_every_tone_whole_through_the_sound_server(played, expected, recording, fault):
    result = played[(recording, fault)]
    assert "error" not in result, "playing: " + result["error"]
    assert result["status"] == 0, "exit status %s; the screen:\n%s" % (result["status"], result["screen"])
    openings = result["openings"]
    assert openings, "no opening of the sound output noted"
    slow_ms = int(FAULTS[fault].get("VX_TEST_SLOW_OPEN_MS", "0"))
    assert all(o["open_ns"] >= slow_ms * 1e6 for o in openings), \
        "the fault: an opening took less than %d ms: %s" % (slow_ms, openings)

    heard = tone_capture.measure(tone_capture.read_samples(result["folder"] / "capture.raw"))
    problems = tone_capture.mismatches(heard, expected[recording])
    assert not problems, "tones (%d openings; capture in %s): %s" % (
        len(openings), result["folder"], "; ".join(problems))


LANDING = [1000, 800, 600, 400]
DROPS = 2


def test_the_page_sounds_the_tone_that_resumes_its_output_whole(build, site):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    from drivers.chromium import Page, chromium

    folder = build / "tests" / "sound_server" / "page"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    server = SoundServer(folder / "pulse")
    capture = None
    saved = {key: os.environ.get(key) for key in server.client_env()}
    os.environ.update(server.client_env())  # for the browser that chromedriver starts
    try:
        capture = server.record(folder / "capture.raw")
        with chromium() as driver:
            view = Page(driver)

            def keys(*names):
                ActionChains(driver).send_keys(*names).perform()

            def state():
                return driver.execute_script("return vxPage.audioState();")

            driver.get(site + "?seed=5")
            keys(Keys.ENTER)  # a key: the page may start its sound
            assert wait_until(lambda: state() == "running", 10), "the page: no sound after a key (%s)" % state()
            view.wait_for("Press any Key", 90)
            time.sleep(0.5)
            keys(Keys.ENTER)
            view.wait_for("(0-10)?")
            keys("0", Keys.ENTER)
            view.wait_for("(Y/N)?")
            keys("n", Keys.ENTER)
            view.wait_for("Press Enter!")
            keys(Keys.ENTER)
            view.wait_for("SCORE")
            for drop in range(DROPS):
                assert wait_until(lambda: state() == "suspended", 10), \
                    "the page: its sound was not suspended after a silence (%s)" % state()
                keys(" ")
                time.sleep(1.0)
            time.sleep(1.0)
            screen = view.screen_text()
    finally:
        if capture:
            capture.stop()
        server.stop()
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
    heard = tone_capture.measure(tone_capture.read_samples(folder / "capture.raw"))
    # The drops on an empty well complete no row: each plays the four
    # landing tones, the first of them after the output's rest.
    landings = heard[-DROPS * len(LANDING):]
    assert len(landings) == DROPS * len(LANDING), "the page: %d tones heard in all; the screen:\n%s" % (
        len(heard), screen)
    for drop in range(DROPS):
        tones = landings[drop * len(LANDING):(drop + 1) * len(LANDING)]
        assert not heard[len(heard) - len(landings) + drop * len(LANDING) - 1].followed, \
            "the page: landing %d did not come after a silence" % (drop + 1)
        for tone, freq in zip(tones, LANDING):
            assert abs(tone.freq_hz / freq - 1) < 0.005 and abs(tone.length_s / tone_capture.TICK_S - 1) < 0.01, \
                "the page: landing %d after its output's rest: %s, not %d Hz for 54.925 ms (capture in %s)" % (
                    drop + 1, ", ".join("%.1f Hz for %.3f ms" % (t.freq_hz, t.length_s * 1000) for t in tones),
                    freq, folder)
