"""The text screen as a terminal shows it, read from tmux: each cell's
character and its colours as text-mode colours (0..15), so that two screens
drawn by different programs (curses, wine's console) compare cell by cell.
The terminal's own colours count as light grey on black; a space has no
foreground."""

import re
import time

_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07|[()][0-9A-Za-z])")
# ANSI colour n (30 + n) is text-mode colour _ANSI[n]: ANSI counts red as 1,
# text mode blue.
_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def _colour_256(n):
    if n < 8:
        return _ANSI[n]
    if n < 16:
        return _ANSI[n - 8] + 8
    return ("256", n)


def _colour(params, j):
    """The colour that the SGR parameters from j on set: ("fg" or "bg", the
    colour (None for the terminal's own), how many more parameters it
    took); (None, None, 0) for any other parameter."""
    p = params[j]
    which = "fg" if p in (39,) or 30 <= p <= 38 or 90 <= p <= 97 else \
        "bg" if p in (49,) or 40 <= p <= 48 or 100 <= p <= 107 else None
    if which is None:
        return None, None, 0
    base = p - (30 if which == "fg" else 40)
    if base == 9:
        return which, None, 0
    if base == 8 and j + 2 < len(params) and params[j + 1] == 5:
        return which, _colour_256(params[j + 2]), 2
    if base == 8 and j + 4 < len(params) and params[j + 1] == 2:
        return which, ("rgb",) + tuple(params[j + 2:j + 5]), 4
    if 0 <= base <= 7:
        return which, _ANSI[base], 0
    if 60 <= base <= 67:
        return which, _ANSI[base - 60] + 8, 0
    return None, None, 0


class Cell:
    __slots__ = ("ch", "fg", "bg")

    def __init__(self, ch, fg, bg):
        self.ch, self.fg, self.bg = ch, fg, bg

    def key(self):
        return (self.ch, None if self.ch == " " else self.fg, self.bg)

    def __repr__(self):
        return f"{self.ch!r}/{self.fg}/{self.bg}"


def parse(capture, rows=25, cols=80):
    """Cells of `capture` (tmux capture-pane -p -e), rows x cols, padded
    with blanks."""
    grid = []
    fg, bg, reverse = None, None, False
    for line in capture.split("\n")[:rows]:
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                m = _SGR.match(line, i)
                if m:
                    params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] if m.group(1) else [0]
                    j = 0
                    while j < len(params):
                        p = params[j]
                        if p == 0:
                            fg, bg, reverse = None, None, False
                        elif p in (7, 27):
                            reverse = p == 7
                        else:
                            which, value, used = _colour(params, j)
                            if which == "fg":
                                fg = value
                            elif which == "bg":
                                bg = value
                            j += used
                        j += 1
                    i = m.end()
                    continue
                m = _OTHER_ESCAPE.match(line, i)
                i = m.end() if m else i + 1
                continue
            f = 7 if fg is None else fg
            b = 0 if bg is None else bg
            row.append(Cell(line[i], b if reverse else f, f if reverse else b))
            i += 1
        row += [Cell(" ", 7, 0) for _ in range(cols - len(row))]
        grid.append(row[:cols])
    while len(grid) < rows:
        grid.append([Cell(" ", 7, 0) for _ in range(cols)])
    return grid


def text(grid):
    return "\n".join("".join(c.ch for c in row).rstrip() for row in grid)


def differences(a, b, most=12):
    """The cells where two grids differ, as lines "row,col: A vs B"."""
    out = []
    for r, (ra, rb) in enumerate(zip(a, b), 1):
        for c, (ca, cb) in enumerate(zip(ra, rb), 1):
            if ca.key() != cb.key():
                out.append(f"{r},{c}: {ca!r} vs {cb!r}")
    return out[:most] + ([f"... {len(out) - most} more"] if len(out) > most else [])


def settled(pane, needle, limit=60.0, still=0.6):
    """The cells of `pane` (a tmux driver pane) once it shows `needle` and
    has not changed for `still` seconds."""
    pane.wait_for(needle, limit)
    end = time.monotonic() + limit
    last, since = None, time.monotonic()
    while time.monotonic() < end:
        now = pane.screen_colours()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= still:
            grid = parse(now)
            assert needle in text(grid), f'"{needle}" went before the screen settled:\n{text(grid)}'
            return grid
        time.sleep(0.05)
    raise AssertionError(f"the screen did not settle within {limit} s:\n{pane.screen()}")
