"""The game's screens as its window must show them, drawn by the renderer
from the game on the in-memory console (render_screen_tool, seeded as the
real program is not: the cells drawn in random colours are masked), and the
steps of a game in the window that many tests take; the game controller
of bench/window_pad_player, which plays the game in its window; and the
window machine's own checks on a display (GoogleTest programs)."""

import os
import subprocess
import time

from drivers.poll import wait_until
from drivers.xvfb import Expected, rendered


class GameScreens:
    """The renderer's pictures of the screens of a game, `scale` times
    enlarged with the picture's corner at the window's, drawn into `folder`:
    the framed instructions page (rows 1..22, columns 10..71; the title left
    around it and the letters of the name on row 3 are in random colours),
    the options answered Enter, 0, n (`options_masks`: cells that may
    differ, as Expected takes them), the name prompt and the play-again
    question."""

    def __init__(self, tool, folder, scale=2, options_masks=()):
        self.tool, self.folder, self.scale, self.drawn = tool, folder, scale, 0
        self.instructions_picture = self.draw("instructions")
        self.options_picture = self.draw("options")
        self.instructions = self.instructions_at(scale)
        self.options = Expected("the answered options", self.options_picture, 1, 1, 25, 80, scale,
                                masks=options_masks)
        self.name_prompt = self.text("the name prompt", 18, 1, "ENTER NAME (8 LETTERS)")
        self.play_again = self.text("the play-again question", 14, 30, "  PLAY AGAIN (Y/N)  ")

    def draw(self, *args):
        """A picture of render_screen_tool's (`args`: its words)."""
        self.drawn += 1
        return rendered(self.tool, self.folder / ("%d-%s.ppm" % (self.drawn, args[0])), *args)

    def instructions_at(self, scale, at=(0, 0)):
        return Expected("the instructions page at scale %d" % scale, self.instructions_picture, 1, 10, 22, 62,
                        scale, at, masks=[(3, 32, 17)])

    def text(self, name, row, col, text):
        """`text` in light grey on black at `row`, `col`."""
        return Expected(name, self.draw("text", row, col, 7, 0, text), row, col, 1, len(text), self.scale)

    def whole(self, name, picture):
        """The whole screen `picture` of the renderer's."""
        return Expected(name, picture, 1, 1, 25, 80, self.scale)


def answer_options(window):
    """The options answered from the instructions page on view: the key
    that leaves the page answers the skill level (Enter: level 1), no junk
    rows, the well kept (n). The ready line is left to the caller."""
    window.focus()
    # Keys pressed while the page is being drawn are discarded.
    time.sleep(0.3)
    window.keys("Return")
    time.sleep(0.5)
    window.type("0")
    window.keys("Return")
    time.sleep(0.5)
    window.type("n")
    window.keys("Return")


def into_play(window, screens):
    """From the title into play: the instructions page, the options
    answered, the ready line too."""
    window.wait_shows(screens.instructions, 30)
    answer_options(window)
    window.wait_shows(screens.options, 10)
    window.keys("Return")


class Pad:
    """The virtual controller of bench/window_pad_player, told what to do
    through its named pipe; it logs each command once done, with the time."""

    def __init__(self, folder):
        self.control, self.log = folder / "pad", folder / "pad.log"
        os.mkfifo(self.control)
        # Opened for reading too, so that neither end waits for the other.
        self.pipe = os.open(self.control, os.O_RDWR)

    def lines(self):
        return self.log.read_text().splitlines() if self.log.is_file() else []

    def send(self, *command):
        """A command, without waiting for it."""
        os.write(self.pipe, (" ".join(map(str, command)) + "\n").encode())

    def do(self, *command):
        """A command, once the controller has done it."""
        before = len(self.lines())
        self.send(*command)
        assert wait_until(lambda: len(self.lines()) > before, 2, 0.02), "the controller did not do: %s" % (command,)
        assert not self.lines()[-1].startswith("error"), "the controller could not do: %s" % (command,)

    def tap(self, button):
        self.do("down", button)
        time.sleep(0.06)
        self.do("up", button)

    def held_ms(self, button):
        """How long `button` was last held, from the log's times (a busy
        host may stretch a hold)."""
        times = {}
        for line in self.lines():
            words = line.split()
            if len(words) == 3 and words[1] == button:
                times[words[0]] = int(words[2])
        return (times["up"] - times["down"]) // 1_000_000

    def close(self):
        os.close(self.pipe)


def run_display_checks(build, display, name, limit=100):
    """The window machine's checks BUILD/tests/machines/window/`name` (a
    GoogleTest program) run on `display`; they must all pass within `limit`
    seconds."""
    checks = build / "tests" / "machines" / "window" / name
    assert os.access(checks, os.X_OK), "no program at %s" % checks
    done = subprocess.run([checks, "--gtest_brief=1"], env=display.env(), capture_output=True, text=True,
                          timeout=limit)
    assert done.returncode == 0, "%s failed (%s):\n%s%s" % (name, display.state(), done.stdout, done.stderr)
