"""The game in a window on a private X display: the window's size, the
instructions page (also resized) and the answered options pixel for pixel as
the renderer draws them, a piece moved and dropped with real key events,
Escape, a name typed as text (with a letter outside ASCII), N, the exit
status and the high-score file; then, started with no terminal, the game
opens the window by itself, and closing it ends the program at once."""

import os
import subprocess
import time

import pytest

import window_steps
from drivers.sanitizer import leaks_ignored

# A table of ten records, as the game writes one.
TABLE = b'9,"KEEP"\r\n' * 10


@pytest.fixture
def screens(tool, tmp_path):
    folder = tmp_path / "pictures"
    folder.mkdir()
    return window_steps.GameScreens(tool("render_screen_tool"), folder)


# A window that cannot open: no display named at all, or an X display that
# nobody serves (a number far beyond those the tests' servers take), whose
# reason the line tells.
NO_DISPLAY = [
    ("none named", {}, "VIRXANEL cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set"),
    ("nobody serves it", {"DISPLAY": ":64999"}, "VIRXANEL cannot open a window: no X11 or Wayland display can be "
     "opened (the X display :64999 cannot be opened: Connection refused)"),
]


@pytest.mark.parametrize("name,variables,said", NO_DISPLAY, ids=[case[0] for case in NO_DISPLAY])
def test_no_display_is_one_line_and_status_1(program, run_dir, tmp_path, name, variables, said):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    # A folder of the session's own, where no Wayland server is either
    # (without one, the Wayland library says so on standard error).
    env.update(variables, XDG_RUNTIME_DIR=str(tmp_path), LSAN_OPTIONS=leaks_ignored(tmp_path, "libdbus-1.so"))
    done = subprocess.run([program, "--window"], cwd=run_dir, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 1, "--window with %s gave exit status %d" % (name, done.returncode)
    assert done.stderr.splitlines() == [said], "--window with %s said: %r" % (name, done.stderr)


# Each key in play changes the picture: a move, a turn and a drop.
KEYS_IN_PLAY = ["Left", "Right", "Up", "space"]


def test_a_whole_game_in_the_window(program, build, display, run_dir, screens):
    game = display.start([program, "--window"], cwd=run_dir)
    window = display.window(game)
    assert window.size() == (1440, 800), "the window opened at %dx%d, not 1440x800" % window.size()

    # The title falls into place, then the instructions wait for a key.
    window.wait_shows(screens.instructions, 30).save_png(build / "window_instructions.png")
    # Resized, the window shows the picture at the largest scale that fits, centred.
    window.resize(1000, 700)
    window.wait_shows(screens.instructions_at(1, at=(140, 150)))
    window.resize(1440, 800)
    window.wait_shows(screens.instructions)

    window_steps.answer_options(window)
    window.wait_shows(screens.options)
    window.keys("Return")

    # The piece falls; each key changes the picture.
    time.sleep(1.5)
    picture = window.shot()
    for key in KEYS_IN_PLAY:
        window.keys(key)
        picture = window.wait_changed(picture, key)
    picture.save_png(build / "window_game.png")

    # Escape gives up; the dropped piece scored, which beats the default table.
    window.keys("Escape")
    window.wait_shows(screens.name_prompt, 15)
    time.sleep(0.3)
    window.type("Zo\u00eb W")
    window.keys("Return")
    window.wait_shows(screens.play_again).save_png(build / "window_game_over.png")
    window.type("N")
    assert game.wait_exit() == 0, "N ended the game with status %s; %s" % (game.exit_status(), game.told())
    # The name in code page 437: the e with diaeresis is 0x89.
    table = (run_dir / "HIGHSCOR").read_bytes()
    assert b'"Zo\x89 W"' in table, "the name was not saved: %r" % table[:60]


def test_closing_the_window_of_a_launched_game(program, display, run_dir, screens):
    # Started with no terminal where a display is, as a desktop launcher
    # starts it, the game opens its window by itself. Closing the window
    # ends the program at once, with the status of a hang-up, and leaves
    # the high-score file as it was.
    (run_dir / "HIGHSCOR").write_bytes(TABLE)
    game = display.start([program], cwd=run_dir)
    window = display.window(game, 30)
    window.wait_shows(screens.instructions, 30)
    window.close()
    assert game.wait_exit(5) == 129, "closing the window gave exit status %s, not 129; %s" % (
        game.exit_status(), game.told())
    assert (run_dir / "HIGHSCOR").read_bytes() == TABLE, "closing the window changed the high-score file"
