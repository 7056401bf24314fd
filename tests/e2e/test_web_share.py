"""Recordings across the page and the terminal: a game played and saved on
the page replays in the terminal (virxanel --replay, under tmux) to the
same final screen, score and table; a game recorded in the terminal
replays on the page, opened with the file picker and watched at 8x, to the
same final screen."""

# xdist: -n 2

import os
import time

from selenium.webdriver.common.keys import Keys

import recordings
from drivers.chromium import as_terminal, downloaded

PAGE_MOVES = [Keys.ARROW_LEFT, Keys.ARROW_UP, Keys.SPACE, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.SPACE,
              Keys.ARROW_UP, Keys.ARROW_LEFT, Keys.SPACE]
TERMINAL_MOVES = ["Right", "Up", "Space", "Left", "Left", "Space", "Up", "Space"]


def test_a_game_saved_on_the_page_replays_in_the_terminal(browser, site, program, terminal, run_dir, tmp_path):
    downloads = tmp_path / "downloads"
    downloads.mkdir()
    page = browser(1200, 800, downloads=downloads)
    page.open(site)
    page.wait_for("Press any Key to Continue", 60)
    page.keys("2", Keys.ENTER, "3", Keys.ENTER, "n", Keys.ENTER, pause=0.08)
    page.wait_for("Ready or Not...Press Enter!")
    page.keys(Keys.ENTER)
    page.wait_for("HIGH SCORES")
    for key in PAGE_MOVES:
        time.sleep(0.4)
        page.keys(key)
    time.sleep(0.5)
    page.keys(Keys.ESCAPE)
    page.wait_for("ENTER NAME (8 LETTERS)")
    page.keys(*"PAGE", Keys.ENTER, pause=0.08)
    page.wait_for("PLAY AGAIN (Y/N)")
    page.keys("n")
    page.wait_ended()
    rows = as_terminal(page.shown_glyphs())
    page.share("Save this game")
    saved = downloaded(downloads, r"virxanel-\d{8}-\d{6}\.vxr")
    assert saved, "Save this game downloads no virxanel-YYYYMMDD-HHMMSS.vxr: %r" % os.listdir(downloads)
    lines = open(saved, "rb").read().decode("latin1").splitlines()
    assert lines[0] == "VIRXANEL recording 1" and lines[-1] == "end" and any(l.startswith("key ") for l in lines), \
        "the saved game is not a whole recording, as --record writes one (%d lines)" % len(lines)

    recording = run_dir / "page.vxr"
    os.replace(saved, recording)
    status = recordings.replay_in_terminal(terminal, program, run_dir, recording, None, rows,
                                           "the page's game replayed in the terminal", 90)
    assert status == 0, "the replay ended with status %s" % status
    said = (run_dir / "err.txt").read_text(errors="replace")
    assert said == "", "the replay said: %s" % said
    assert not (run_dir / "HIGHSCOR").exists(), "the replay wrote HIGHSCOR"


def test_a_game_recorded_in_the_terminal_replays_on_the_page(browser, site, program, terminal, run_dir):
    recording, rows = recordings.record_in_terminal(terminal, program, run_dir, "3", "1", TERMINAL_MOVES)
    page = browser(1200, 800)
    page.open(site)
    page.wait_for("Press any Key to Continue", 60)
    page.set_speed(8)
    what = "the terminal's recording, at 8x"
    page.watch_replay(lambda: page.open_file(recording), what)
    shown = as_terminal(page.shown_glyphs())
    assert shown == rows, "%s: it ends on another screen:\n%s" % (what, recordings.diff(rows, shown))
