"""The window played with a game controller (SDL's virtual one) on a private
X display: first the window machine's own tests of the controls, the repeat
and the controllers plugged in and out; then a whole game with the
controller alone, plugged in while the title runs: Start through the
instructions and the three options (level 1, no junk, erase), the piece
moved both ways by the d-pad and the stick, rotated by A and by the d-pad,
held to repeat and dropped by B, Back to give up, Start for an empty name
and Start at "PLAY AGAIN (Y/N)", which ends the program; the screens checked
pixel for pixel against the renderer's, and the score saved."""

import os
import re
import time

import pytest

import window_steps


def test_the_window_machines_controller_checks(build, display):
    window_steps.run_display_checks(build, display, "window_gamepad_display_tests")


@pytest.fixture
def pad(tmp_path):
    controller = window_steps.Pad(tmp_path)
    yield controller
    controller.close()


def keys_for(ms):
    """The keys a hold of `ms` milliseconds gives: the first, then a repeat
    every 1/11 s from half a second on."""
    return 1 + (1 + (ms - 500) * 11 // 1000 if ms >= 500 else 0)


# Each control in play changes the picture: what it is, and the button
# tapped or the stick's position (the stick let go once it has).
CONTROLS = [
    ("the d-pad to the left", "dpleft"),
    ("the d-pad to the right", "dpright"),
    ("A", "a"),
    ("the d-pad up", "dpup"),
    ("the stick to the left", -32768),
    ("the stick to the right", 32767),
]


def test_a_whole_game_with_the_controller(build, tool, display, run_dir, tmp_path, pad):
    player = build / "bench" / "window_pad_player"
    assert os.access(player, os.X_OK), "no program at %s" % player
    # The renderer's options were answered Enter, 0, n: the erase answer
    # (row 12 from column 56) differs from the "Yes" that Start gives.
    screens = window_steps.GameScreens(tool("render_screen_tool"), tmp_path, options_masks=[(12, 56, 8)])
    key_log = tmp_path / "keys.log"
    game = display.start([player, pad.control, pad.log], cwd=run_dir, env={"VX_WINDOW_LATENCY_LOG": str(key_log)})
    window = display.window(game)

    def keys_given():
        return sum(line.startswith("key") for line in key_log.read_text().splitlines())

    # Plugged in while the title falls into place. SDL hands a controller's
    # buttons only to the window that has the focus.
    pad.do("plug-in")
    window.wait_shows(screens.instructions, 30)
    window.focus()
    # Keys pressed while the page is being drawn are discarded: give it a moment.
    time.sleep(0.3)
    # Start leaves the page and, still waiting, answers the skill level: 1;
    # then the junk rows and the erase question.
    for _ in range(3):
        pad.tap("start")
        time.sleep(0.5)
    window.wait_shows(screens.options).save_png(build / "window_pad_options.png")
    pad.tap("start")

    # The piece falls; each control changes the picture.
    time.sleep(1.5)
    picture = window.shot()
    for what, control in CONTROLS:
        if isinstance(control, str):
            pad.tap(control)
        else:
            pad.do("stick", control)
        picture = window.wait_changed(picture, what)
        if not isinstance(control, str):
            pad.do("stick", 0)

    # A tap gives one key; a d-pad held for a second and a half gives the
    # first and about a dozen repeats, and nothing once it is let go.
    before = keys_given()
    pad.tap("dpleft")
    time.sleep(0.3)
    tapped = keys_given() - before
    assert tapped == keys_for(pad.held_ms("dpleft")), "a tap of %d ms gave %d keys" % (pad.held_ms("dpleft"), tapped)
    before = keys_given()
    pad.do("down", "dpright")
    time.sleep(1.5)
    pad.do("up", "dpright")
    time.sleep(0.1)
    held = keys_given() - before
    time.sleep(0.6)
    assert keys_given() - before == held, "keys came after the d-pad was let go"
    # A wake late by more than a repeat loses that repeat rather than making
    # it up: fewer may come, never more.
    want = keys_for(pad.held_ms("dpright"))
    assert want - 3 <= held <= want + 1, "a d-pad held for %d ms gave %d keys, not the first and its %d repeats" % (
        pad.held_ms("dpright"), held, want - 1)
    picture = window.wait_changed(picture, "the held d-pad")
    pad.tap("b")
    window.wait_changed(picture, "B").save_png(build / "window_pad_game.png")

    # Back gives up; the dropped piece scored, which beats the default table.
    pad.tap("back")
    window.wait_shows(screens.name_prompt, 15)
    time.sleep(0.3)
    pad.tap("start")
    window.wait_shows(screens.play_again).save_png(build / "window_pad_game_over.png")
    # Start is Enter, not Y: the program ends as it goes down.
    pad.do("down", "start")
    assert game.wait_exit() == 0, "the game ended with status %s; %s" % (game.exit_status(), game.told())
    first = (run_dir / "HIGHSCOR").read_bytes().split(b"\n")[0]
    assert re.fullmatch(rb'[1-9][0-9]*,""\r', first), "no score with an empty name saved first: %r" % first
