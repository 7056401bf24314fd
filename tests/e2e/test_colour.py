"""Colours and the cursor on the real terminal: the terminal's palette by
default, no colour at all under NO_COLOR, the sixteen colours as exact RGB
values where COLORTERM says the terminal takes them; the cursor shown where
a line is typed and hidden during play, and given back visible."""

# xdist: -n 3 --dist loadgroup

import re
import time

import pytest

import steps
from steps import row

ESC = "\033"
SGR = re.compile(ESC + r"\[([0-9;:]*)m")

# Neither is set unless a case sets it.
PLAIN = {"NO_COLOR": None, "COLORTERM": None}


def sgr_params(text):
    """The parameter lists (between ESC[ and m) of the SGR sequences in `text`."""
    return SGR.findall(text)


def colour_selections(text):
    """The colour selections in the SGR sequences of `text`: "palette N" for
    30-37, 40-47, 90-97, 100-107 and 38/48;5;N, "rgb 38;2;R;G;B" (or 48)
    for direct colour. Defaults (39, 49) and attributes are not colours."""
    found = []
    for params in sgr_params(text):
        words = params.replace(":", ";").split(";")
        at = lambda i: words[i] if i < len(words) else ""
        i = 0
        while i < len(words):
            p = int(words[i]) if words[i] else 0
            if p in (38, 48) and at(i + 1) == "2":
                found.append("rgb %d;2;%s;%s;%s" % (p, at(i + 2), at(i + 3), at(i + 4)))
                i += 4
            elif p in (38, 48) and at(i + 1) == "5":
                found.append("palette %d;5;%s" % (p, at(i + 2)))
                i += 2
            elif 30 <= p <= 37 or 40 <= p <= 47 or 90 <= p <= 97 or 100 <= p <= 107:
                found.append("palette %d" % p)
            elif p in (38, 48):
                found.append("other %d" % p)
            i += 1
    return found


def kinds(text):
    return {selection.split()[0] for selection in colour_selections(text)}


def cursor_after(screen, text):
    """The cursor shown just after the first `text` on the screen: (True,
    column, row) of the cell that follows it, 0-based."""
    for number, line in enumerate(screen.split("\n")):
        if text in line:
            return (True, line.index(text) + len(text), number)
    raise AssertionError("no %r on the screen:\n%s" % (text, screen))


# --- a whole game under each colour setting -----------------------------------

def play_game(pane, what, err):
    """One game: the title and instructions recorded on the way, the cursor
    on the options screen (and where a larger terminal centres the screen),
    a piece moved and dropped, Escape, the name if asked, N; the terminal
    given back with the cursor visible. All that the pane showed, with its
    escapes."""
    seen = []

    def record():
        seen.append(pane.screen_colours())

    pane.wait_until(lambda s: record() or "Press any Key to Continue" in s, "the instructions page", 60)
    record()
    pane.wait_cursor((False,), "%s: instructions page" % what)
    # The key that leaves the page is the first typed on the options screen:
    # rubbed out again, the cursor stands right after the question (keys
    # pressed while the page is drawn are discarded: give it a moment).
    time.sleep(0.3)
    pane.keys("x")
    pane.wait_for("Skill level (1-7)? x")
    pane.keys("BSpace")
    shown, x, y = at = cursor_after(pane.wait_for("Skill level (1-7)?  "), "Skill level (1-7)? ")
    pane.wait_cursor(at, "%s: options screen" % what)
    record()
    # Centred in a larger terminal, the cursor moves with the screen.
    pane.resize(100, 31)
    pane.wait_cursor((True, x + 10, y + 3), "%s: options screen at 100x31" % what)
    pane.resize(80, 25)
    pane.wait_cursor(at, "%s: options screen back at 80x25" % what)
    pane.keys("2")
    pane.wait_cursor((True, x + 1, y), "%s: after typing 2" % what)
    pane.keys("Enter")
    screen = pane.wait_for("(0-10)? ")
    pane.wait_cursor(cursor_after(screen, "(0-10)? "), "%s: junk-rows question" % what)
    pane.keys("0", "Enter")
    pane.wait_for("(Y/N)? ")
    pane.keys("n", "Enter")
    pane.wait_for("Ready or Not...Press Enter!")
    record()
    pane.keys("Enter")
    pane.wait_for("SCORE =  0")
    pane.wait_cursor((False,), "%s: during play" % what)
    pane.keys("Left", "Up")
    time.sleep(0.3)
    record()
    pane.keys("Space")
    pane.wait_until(lambda s: re.search(r"SCORE = +[1-9]", s), "the dropped piece scoring", 10)
    pane.wait_cursor((False,), "%s: after the drop" % what)
    record()
    pane.keys("Escape")
    screen = pane.wait_until(lambda s: "ENTER NAME" in s or "PLAY AGAIN (Y/N)" in s,
                             "the name entry or PLAY AGAIN after Escape", 15)
    if "ENTER NAME" in screen:
        screen = pane.wait_until(lambda s: any(line.startswith("? ") for line in s.split("\n")), "the name prompt", 5)
        prompt = next(n for n, line in enumerate(screen.split("\n")) if line.startswith("? "))
        pane.wait_cursor((True, 2, prompt), "%s: name entry" % what)
        pane.keys("E", "2", "E", "Enter")
    pane.wait_for("PLAY AGAIN (Y/N)")
    record()
    pane.keys("N")
    assert pane.wait_exit() == 0, "%s: the game did not end with status 0" % what
    assert pane.cursor()[0], "%s: the cursor was not given back visible" % what
    assert pane.modes_restored(), "%s: the terminal modes differ: %s" % (what, pane.modes())
    assert err.read_text() == "", "%s: stderr: %s" % (what, err.read_text())
    return "".join(seen)


GAMES = [
    # environment, the kinds of colour sent, selections among them, SGR parameters among them
    # The terminal's palette by default: red text on the blue instructions page.
    ({}, {"palette"}, {"palette 31", "palette 44"}, set()),
    # No colour at all: bright is bold, the blue page reverse video.
    ({"NO_COLOR": "1"}, set(), set(), {"1", "7"}),
    # Direct colour: the text-mode colours exactly.
    ({"COLORTERM": "truecolor"}, {"rgb"}, {"rgb 38;2;170;0;0", "rgb 48;2;0;0;170"}, set()),
]


@pytest.mark.parametrize("env,sent,selections,params", GAMES,
                         ids=[" ".join("%s=%s" % item for item in case[0].items()) or "default" for case in GAMES])
def test_a_game_in_colours(program, run_dir, terminal, env, sent, selections, params):
    what = " ".join("%s=%s" % item for item in env.items()) or "default"
    pane = terminal.run([program], cwd=run_dir, stderr="err.txt", env=dict(PLAIN, **env))
    seen = play_game(pane, what, run_dir / "err.txt")
    assert kinds(seen) == sent, "%s: colour kinds %s, expected %s" % (what, kinds(seen), sent)
    missing = selections - set(colour_selections(seen))
    assert not missing, "%s: no %s among the colours sent" % (what, missing)
    used = {param for params_list in sgr_params(seen) for param in params_list.split(";")}
    assert params <= used, "%s: SGR %s not sent (sent: %s)" % (what, params - used, sorted(used))


# --- the glyphs tool's sixteen colours under each setting --------------------

@pytest.fixture
def glyphs(tool, run_dir, terminal):
    """start(env): the glyphs tool drawn with `env`, its screen with colours;
    it must end on q."""
    panes = []

    def start(env):
        pane = terminal.run([tool("glyphs_tool")], cwd=run_dir, stderr="err.txt", env=dict(PLAIN, **env))
        pane.wait_drawn(steps.GLYPHS_DRAWN)
        panes.append(pane)
        return pane.screen_colours()
    yield start
    for pane in panes:
        pane.keys("q")
        assert pane.wait_exit() == 0, "the glyphs tool did not end on q"


@pytest.mark.parametrize("env", [{"NO_COLOR": "1"}, {"NO_COLOR": "yes", "COLORTERM": "truecolor"}],
                         ids=["NO_COLOR=1", "NO_COLOR=yes COLORTERM=truecolor"])
def test_no_color_sends_no_colour(glyphs, env):
    colours = glyphs(env)
    assert colour_selections(colours) == [], "%s: the glyphs tool sent colours: %s" % (
        env, sorted(set(colour_selections(colours))))
    assert ESC + "[7mF4" in row(colours, 8), "%s: red on blue is not reverse: %r" % (env, row(colours, 8))
    assert ESC + "[1mFC" in row(colours, 7), "%s: light red is not bold: %r" % (env, row(colours, 7))


def test_an_empty_no_color_means_nothing(glyphs):
    colours = glyphs({"NO_COLOR": ""})
    assert ESC + "[31mF4" in row(colours, 7), "NO_COLOR= (empty): no palette red: %r" % row(colours, 7)


RGB = ["0;0;0", "0;0;170", "0;170;0", "0;170;170", "170;0;0", "170;0;170", "170;85;0", "170;170;170",
       "85;85;85", "85;85;255", "85;255;85", "85;255;255", "255;85;85", "255;85;255", "255;255;85", "255;255;255"]


@pytest.mark.parametrize("colorterm", ["truecolor", "24bit"])
def test_direct_colour_is_the_text_mode_colours_exactly(glyphs, colorterm):
    colours = glyphs({"COLORTERM": colorterm})
    on_black, on_blue, blinking = (row(colours, n) for n in (7, 8, 9))
    for n, rgb in enumerate(RGB):
        if n in (0, 7):
            continue
        label = "%X" % n
        assert "%s[38;2;%smF%s" % (ESC, rgb, label) in on_black, "fg %s is not %s: %r" % (label, rgb, on_black)
        if n != 1:  # blue on blue shows as blank
            assert "%s[38;2;%sm%s[48;2;0;0;170mF%s" % (ESC, rgb, ESC, label) in on_blue, \
                "fg %s on blue: %r" % (label, on_blue)
        assert "%s[5m%s[38;2;%smB%s" % (ESC, ESC, rgb, label) in blinking, "blinking fg %s: %r" % (label, blinking)
    assert ESC + "[38;2;0;0;0m" + ESC + "[48;2;0;0;170mF0" in on_blue, "black on blue: %r" % on_blue
    assert kinds(colours) == {"rgb"}, "colour kinds %s, expected RGB only" % kinds(colours)
