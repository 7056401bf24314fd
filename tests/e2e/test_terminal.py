"""The real terminal through the glyphs tool (tests/e2e/glyphs_tool.cpp),
which draws every glyph and colour pair the game uses and shows the key
codes it receives: the glyphs, the colours and the keys as a player's
terminal shows them, the size check and resizing, the sound output, and the
terminal given back as it was after q, a signal, Ctrl-C, Ctrl-Z and a crash."""

import array
import pathlib
import signal

import pytest

import steps
from steps import row
from drivers.tmux import Terminal

ESC = "\033"
GLYPHS = "GLYPHS \u2592\u2551\u2557\u255d\u255a\u2554\u2550\u2191\u2193\u2192\u2190"
QUIT = steps.GLYPHS_DRAWN


@pytest.fixture
def glyphs_tool(tool):
    return tool("glyphs_tool")


def ends_as_before(pane, what, resized=False):
    """The terminal's modes are those from before the program, and its
    screen is gone (the terminal left the alternate screen). After the pane
    was resized tmux copies some lines of the resized alternate screen back
    into the normal one: then only the modes are compared."""
    before, after = pane.modes()
    assert before == after, "%s: the terminal modes differ: %s / %s" % (what, before, after)
    if not resized:
        assert QUIT not in pane.screen(), "%s: the tool's screen is still shown:\n%s" % (what, pane.screen())


def test_without_a_terminal_one_line_says_why(glyphs_tool, run_dir):
    done = steps.without_a_terminal([glyphs_tool], run_dir)
    assert done.returncode == 1, "without a terminal: status %d: %s" % (done.returncode, done.stderr)
    assert "needs a terminal" in done.stderr, "without a terminal it said: %s" % done.stderr
    assert len(done.stderr.splitlines()) == 1, "the reason is not one line: %s" % done.stderr


# --- one run of the tool: what it draws, the keys it reads, q ---------------

@pytest.fixture(scope="module")
def drawn(tool, tmp_path_factory):
    """The tool in an 80x25 pane, and its screen as first drawn (text and
    colours), for the checks below in turn; the last of them quits it."""
    home = tmp_path_factory.mktemp("glyphs")
    term = Terminal(home / "tmux")
    pane = term.run([tool("glyphs_tool")], cwd=home, stderr=home / "err.txt")
    pane.err = home / "err.txt"
    pane.first_screen = pane.wait_drawn(QUIT)
    pane.first_colours = pane.screen_colours()
    yield pane
    term.stop()


SHOWN = [
    # what, row (None: anywhere), what it holds (a row as a whole when a row is named)
    ("glyphs", None, GLYPHS),
    ("accented letters", None, "ACCENTS \u00e9\u00c4\u00d6\u00dc\u00f1\u00df\u00e7\u00e5\u00c9"),
    ("frame", None, "\u2554\u2550\u2550\u2557"),
    # The bottom row is drawn, the bottom-right cell included, without scrolling.
    ("bottom row", 25, "BOTTOM" + " " * 73 + "#"),
    ("nothing scrolled", 1, GLYPHS),
    # A glyph in its own background shows as a space.
    ("black on black is blank", 10, "    <EMPTY"),
]


@pytest.mark.parametrize("what,number,text", SHOWN, ids=[case[0] for case in SHOWN])
def test_glyphs_shown(drawn, what, number, text):
    screen = drawn.first_screen
    if number is None:
        assert text in screen, "%s: no %r on the screen:\n%s" % (what, text, screen)
    else:
        assert row(screen, number) == text, "%s: row %d is %r:\n%s" % (what, number, row(screen, number), screen)


# Text-mode order: 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown
# (yellow), 8..15 bright; as SGR foreground colours.
PALETTE_SGR = {"1": 34, "2": 32, "3": 36, "4": 31, "5": 35, "6": 33,
               "8": 90, "9": 94, "A": 92, "B": 96, "C": 91, "D": 95, "E": 93, "F": 97}


@pytest.mark.parametrize("label,sgr", PALETTE_SGR.items(), ids=list(PALETTE_SGR))
def test_colour_is_its_palette_entry(drawn, label, sgr):
    on_black, on_blue, blinking = (row(drawn.first_colours, n) for n in (7, 8, 9))
    assert "%s[%dmF%s" % (ESC, sgr, label) in on_black, "fg %s on black is not SGR %d: %r" % (label, sgr, on_black)
    if label != "1":  # blue on blue is blank
        assert "%s[%dm%s[44mF%s" % (ESC, sgr, ESC, label) in on_blue, "fg %s on blue: %r" % (label, on_blue)
    assert "%s[5m%s[%dmB%s" % (ESC, ESC, sgr, label) in blinking, "blinking fg %s: %r" % (label, blinking)


@pytest.mark.parametrize("what,text", [
    ("black on blue", ESC + "[30m" + ESC + "[44mF0"),
    ("blue on blue is blank", ESC + "[44m  "),
])
def test_on_blue(drawn, what, text):
    on_blue = row(drawn.first_colours, 8)
    assert text in on_blue, "%s: %r" % (what, on_blue)


KEYS = [
    # key as tmux sends it, what the tool shows it read
    ("Left", "KEY 0,75 (2 bytes)"),
    ("Right", "KEY 0,77 (2 bytes)"),
    ("Up", "KEY 0,72 (2 bytes)"),
    ("Down", "KEY 0,80 (2 bytes)"),
    ("Escape", "KEY 27 (1 byte)"),
    ("a", "KEY 97 (1 byte)"),
    ("\u00e9", "KEY 130 (1 byte)"),
    ("Enter", "KEY 13 (1 byte)"),
    ("BSpace", "KEY 8 (1 byte)"),
]


@pytest.mark.parametrize("key,shown", KEYS, ids=[case[0] for case in KEYS])
def test_key_read(drawn, key, shown):
    drawn.keys(key)
    drawn.wait_for(shown, 5)


def key_count(pane):
    """The number of keys the tool has counted (the "#N" after the last
    key; none before the first)."""
    line = next(line for line in pane.rows() if line.startswith("KEY "))
    return int(line.split("#")[1].split()[0]) if "#" in line else 0


def test_a_key_that_cp437_lacks_is_ignored(drawn):
    count = key_count(drawn)
    drawn.keys("\u20ac")
    drawn.keys("Home")
    drawn.wait_for("KEY 0,71 (2 bytes) #%d" % (count + 1), 5)


def test_q_ends_it_and_gives_the_terminal_back(drawn):
    drawn.keys("q")
    assert drawn.wait_exit() == 0, "q: exit status %s" % drawn.exit_status()
    ends_as_before(drawn, "q")
    assert drawn.err.read_text() == "", "the tool wrote to stderr: %s" % drawn.err.read_text()


# --- ended otherwise, the terminal is given back -----------------------------

ENDINGS = [
    # what, the tool's arguments, how it is ended, exit status
    ("SIGTERM", [], lambda pane: pane.signal(signal.SIGTERM), 143),
    ("Ctrl-C", [], lambda pane: pane.keys("C-c"), 130),
    ("SIGHUP", [], lambda pane: pane.signal(signal.SIGHUP), 129),
    ("crash (SIGSEGV)", ["--crash"], lambda pane: pane.keys("x"), 139),
]


@pytest.mark.parametrize("what,args,end,status", ENDINGS, ids=[case[0] for case in ENDINGS])
def test_ended_it_gives_the_terminal_back(glyphs_tool, run_dir, terminal, what, args, end, status):
    pane = terminal.run([glyphs_tool, *args], cwd=run_dir, stderr="err.txt")
    pane.wait_drawn(QUIT)
    end(pane)
    assert pane.wait_exit() == status, "%s: exit status %s, expected %d" % (what, pane.exit_status(), status)
    ends_as_before(pane, what)


def test_ctrl_z_stops_it_with_the_terminal_given_back_and_fg_redraws(glyphs_tool, run_dir, terminal):
    # Under a shell with job control, as a player runs it (in the pane's own
    # orphaned process group a stop would be discarded).
    pane = terminal.run("PS1='sh> ' bash --norc --noprofile -i", cwd=run_dir)
    pane.wait_for("sh>")
    pane.type("stty -g > job.before")
    pane.keys("Enter")
    pane.type("'%s' --pid tool.pid 2>err.txt" % glyphs_tool)
    pane.keys("Enter")
    pane.wait_drawn(QUIT)
    pid = int(steps.wait_file(run_dir / "tool.pid").read_text())
    pane.keys("C-z")
    pane.wait_for("Stopped", 5)
    state = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]
    assert state == "T", "Ctrl-Z: the tool is not stopped (state %s)" % state
    assert QUIT not in pane.screen(), "Ctrl-Z: the tool's screen is still shown:\n" + pane.screen()
    pane.type("fg")
    pane.keys("Enter")
    screen = pane.wait_drawn(QUIT, 5)
    assert GLYPHS in screen, "resume did not redraw the whole screen:\n" + screen
    pane.keys("Left")
    pane.wait_for("KEY 0,75 (2 bytes)", 5)
    pane.keys("q")
    pane.wait_for("sh>")
    pane.type("echo $? > job.status; stty -g > job.after")
    pane.keys("Enter")
    steps.wait_file(run_dir / "job.after")
    assert (run_dir / "job.status").read_text().strip() == "0", \
        "q after fg: status %s" % (run_dir / "job.status").read_text()
    assert (run_dir / "job.before").read_text() == (run_dir / "job.after").read_text(), \
        "Ctrl-Z and fg: the terminal modes differ"


# --- other terminals ----------------------------------------------------------

def test_eight_colours_and_no_utf8_bright_is_bold_and_lines_are_drawn(glyphs_tool, run_dir, terminal):
    pane = terminal.run([glyphs_tool], cwd=run_dir, stderr="err.txt", env={"TERM": "xterm", "LC_ALL": "C", "LANG": "C"})
    pane.wait_drawn(QUIT)
    colours = pane.screen_colours()
    on_black = row(colours, 7)
    assert ESC + "[31mF4" in on_black, "8 colours: red: %r" % on_black
    assert ESC + "[1m" + ESC + "[31mFC" in on_black, "8 colours: light red is not bold red: %r" % on_black
    # The alternate character set (shifted out: SO ... SI): a checker board,
    # then the double box lines as the terminal's single ones.
    assert "\x0eaxkjmlq\x0f" in colours, "no line-drawing fallback: %r" % row(colours, 1)
    assert "\x0elqqk" in colours, "no line-drawing frame:\n%r" % colours
    pane.keys("q")
    assert pane.wait_exit() == 0, "q with TERM=xterm: exit status %s" % pane.exit_status()
    ends_as_before(pane, "TERM=xterm")


def test_an_unknown_terminal_type_is_named(glyphs_tool, run_dir, terminal):
    pane = terminal.run([glyphs_tool], cwd=run_dir, stderr="err.txt", env={"TERM": "vx-no-such-terminal"})
    assert pane.wait_exit() == 1, "unknown TERM: exit status %s" % pane.exit_status()
    said = (run_dir / "err.txt").read_text()
    assert 'terminal type "vx-no-such-terminal"' in said, "unknown TERM: it said: %s" % said
    ends_as_before(pane, "unknown TERM")


def test_too_small_then_resized_and_centred(glyphs_tool, run_dir, terminal):
    pane = terminal.run([glyphs_tool], cwd=run_dir, stderr="err.txt", width=60, height=20)
    pane.wait_for("VIRXANEL needs a terminal of at least")
    pane.wait_for("VIRXANEL needs a terminal of at least 80x24 (this one is 60x20)", 2, words=True)
    pane.resize(80, 25)
    screen = pane.wait_drawn(QUIT, 5)
    assert GLYPHS in screen, "not drawn whole after growing to 80x25:\n" + screen
    assert "needs a terminal" not in screen, "the size message stayed:\n" + screen
    # Centred in a larger terminal.
    pane.resize(100, 31)
    screen = pane.wait_for(" " * 10 + "GLYPHS", 5)
    assert row(screen, 4) == " " * 10 + GLYPHS, "centring at 100x31: row 4 is %r:\n%s" % (row(screen, 4), screen)
    # 80x24: the top row on top, the 25th row cut off.
    pane.resize(80, 24)
    screen = pane.wait_until(lambda s: row(s, 1) == GLYPHS, "row 1 on top at 80x24", 5)
    assert screen.count("\n") == 24, "80x24: %d lines:\n%s" % (screen.count("\n"), screen)
    assert "BOTTOM" not in screen, "80x24: row 25 is shown:\n" + screen
    pane.keys("Left")
    pane.wait_for("KEY 0,75 (2 bytes)", 5)
    pane.keys("q")
    assert pane.wait_exit() == 0, "q after resizing: exit status %s" % pane.exit_status()
    ends_as_before(pane, "resizing", resized=True)


# --- sound -----------------------------------------------------------------------

def loud_samples(path):
    """The 16-bit samples of the raw sound file beyond +-200."""
    samples = array.array("h", path.read_bytes())
    return sum(1 for sample in samples if sample > 200 or sample < -200)


TONES = [
    # what, SDL's sound output, the loud samples written (None: no file looked at)
    # 9 + 4 + 1 ticks of square wave (0.769 s at 48000 Hz, about 36900
    # samples); the disk driver writes what the callback renders.
    ("tones on the disk driver", {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "tones.raw"}, (35500, 37500)),
    ("tones without an audio device", {"SDL_AUDIODRIVER": "vx-no-such-driver"}, None),
]


@pytest.mark.parametrize("what,env,loud", TONES, ids=[case[0] for case in TONES])
def test_tones_reach_the_output_or_silence(glyphs_tool, run_dir, terminal, what, env, loud):
    pane = terminal.run([glyphs_tool, "--tones"], cwd=run_dir, stderr="err.txt", env=env)
    assert pane.wait_exit() == 0, "%s: exit status %s" % (what, pane.exit_status())
    said = (run_dir / "err.txt").read_text()
    assert said == "", "%s: stderr: %s" % (what, said)
    ends_as_before(pane, what)
    if loud:
        count = loud_samples(run_dir / "tones.raw")
        assert loud[0] < count < loud[1], "%s: %d loud samples, expected about 36900" % (what, count)
