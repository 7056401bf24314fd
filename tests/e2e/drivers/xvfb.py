"""The window outlet: a private Xvfb display, the game's window on it, keys
as an X keyboard gives them (xdotool), screenshots (xwd) compared with the
renderer's own pictures, and the close message a window manager sends.

  display = Display(folder)                        # a free display number, 1600x1000
  program = display.start([program, "--window"], cwd=run_dir)
  window = display.window(program)                 # the window titled VIRXANEL
  window.wait_shows(expected, 30)                  # the picture once it matches
  window.keys("Return"); window.type("n")
  window.close(); program.wait_exit()

Pictures are kept as plain RGB bytes (Picture); what a window must show is an
Expected: a picture of the renderer's, enlarged, at a place in the window,
with the cells that may differ blacked out on both sides."""

import ctypes
import os
import pathlib
import re
import select
import struct
import subprocess
import zlib

from drivers.poll import Timeout, wait_until
from drivers.sanitizer import leaks_ignored

# A character cell of the renderer, in pixels.
CELL_W, CELL_H = 9, 16
TITLE = "^VIRXANEL$"


class Display:
    """An Xvfb server of `width` x `height` pixels on a display number it
    picks itself (-displayfd), its files in `home`."""

    def __init__(self, home, width=1600, height=1000):
        self.home = pathlib.Path(home)
        self.home.mkdir(parents=True, exist_ok=True)
        self.shots = 0
        self.programs = []
        ready, told = os.pipe()
        with open(self.home / "xvfb.log", "ab") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(told), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(told,))
        os.close(told)
        try:
            # Xvfb writes the number once it takes connections.
            number = b""
            while not number.endswith(b"\n") and select.select([ready], [], [], 20)[0]:
                chunk = os.read(ready, 16)
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(ready)
        if not number.strip().isdigit():
            self.stop()
            raise Timeout("Xvfb did not start: " + self.state())
        self.name = ":" + number.decode().strip()
        # Not a leak of the game's: the D-Bus connection that the system's
        # libraries keep.
        self.leak_options = leaks_ignored(self.home, "libdbus-1.so")

    def state(self):
        """Whether the X server still runs, and the end of its log: for a
        failure that may come from the display."""
        code = self.server.poll()
        log = (self.home / "xvfb.log").read_text(errors="replace")[-600:].strip()
        return "Xvfb %s %s%s" % (getattr(self, "name", "?"), "runs" if code is None else "ended with %d" % code,
                                 "; its log: " + log if log else "")

    def env(self, extra=None):
        """The environment of a program on this display: no Wayland, and a
        silent audio driver (the tests listen to nothing)."""
        env = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=self.name, SDL_AUDIODRIVER="dummy",
                   LSAN_OPTIONS=self.leak_options)
        env.update(extra or {})
        return env

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True, text=True,
                              check=check, timeout=30).stdout

    def start(self, command, cwd, env=None):
        """`command` (a list of words) run in folder `cwd` with no terminal,
        as a desktop launcher starts it, with `env` on top of env(); what it
        says goes to a log in the display's folder."""
        log = self.home / ("program-%d.log" % len(self.programs))
        self.programs.append(Program(command, cwd, self.env(env), log, self))
        return self.programs[-1]

    def window(self, program=None, limit=10.0):
        """The window titled VIRXANEL once it is open: mapped, and so at the
        size it opens at. (Wine names the X window of a Windows program's
        window as it makes it, while it still has the size of the whole
        window, frame and all; it takes the client area's size a moment
        later, before it is mapped.) Timeout when it is not within `limit`
        seconds or `program` ends first."""
        def found():
            if program is not None and program.exit_status() is not None:
                return "ended"
            ids = self.xdotool("search", "--onlyvisible", "--name", TITLE, check=False).split()
            return ids[0] if ids else None
        wid = wait_until(found, limit)
        if wid in (None, "ended"):
            said = program.output() if program is not None else ""
            raise Timeout("no window titled VIRXANEL on %s%s%s (%s)" % (
                self.name, " (the program ended)" if wid == "ended" else "", (": " + said) if said else "",
                self.state()))
        return Window(self, int(wid))

    def lose(self):
        """Ends the X server, as when a display goes away under its programs."""
        self.server.terminate()
        self.server.wait()

    def stop(self):
        """Ends the programs started on the display, then the server."""
        for program in self.programs:
            program.stop()
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


def exit_status(returncode):
    """A status as a shell tells it: 128 + n for a program that signal n ended."""
    return 128 - returncode if returncode < 0 else returncode


class Program:
    """A program started with no terminal: its exit status and what it said."""

    def __init__(self, command, cwd, env, log, display):
        self.log, self.display = log, display
        with open(self.log, "wb") as out:
            self.process = subprocess.Popen([str(word) for word in command], cwd=cwd, env=env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def exit_status(self):
        code = self.process.poll()
        return None if code is None else exit_status(code)

    def wait_exit(self, limit=10.0):
        """The exit status once it has ended; Timeout, with what it said,
        when it still runs after `limit` seconds."""
        try:
            return exit_status(self.process.wait(limit))
        except subprocess.TimeoutExpired:
            raise Timeout("the program still runs after %g s; %s" % (limit, self.told())) from None

    def output(self):
        return self.log.read_text(errors="replace")

    def told(self):
        """What the program said and how its display is, for a failure."""
        return "it said %r; %s" % (self.output()[-600:], self.display.state())

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Window:
    """The game's window: keys in, pictures out."""

    def __init__(self, display, wid):
        self.display = display
        self.id = wid

    def size(self):
        """The window's width and height in pixels."""
        geometry = dict(line.split("=", 1) for line in
                        self.display.xdotool("getwindowgeometry", "--shell", self.id).split())
        return int(geometry["WIDTH"]), int(geometry["HEIGHT"])

    def resize(self, width, height):
        self.display.xdotool("windowsize", "--sync", self.id, width, height)

    def focus(self):
        """The keyboard's focus, which a game controller's buttons need too."""
        self.display.xdotool("windowfocus", "--sync", self.id)

    def title(self):
        """The window's title as the window manager reads it."""
        return self.display.xdotool("getwindowname", self.id).rstrip("\n")

    def wait_title(self, test, what, limit=10.0):
        """The window's title once test(title) is true; Timeout naming `what`
        and showing the title when it is not within `limit` seconds."""
        title = wait_until(lambda: (lambda t: t if test(t) else None)(self.title()), limit, 0.1)
        if title is None:
            raise Timeout("the window's title never became %s in %g s: it is %r" % (what, limit, self.title()))
        return title

    def keys(self, *names):
        """Keys as X names them ("Return", "Left", "space", "F12"), 60 ms apart."""
        self.display.xdotool("key", "--delay", 60, *names)

    def type(self, text):
        """`text` typed, each character a key, 80 ms apart."""
        self.display.xdotool("type", "--delay", 80, text)

    def shot(self):
        """The window's pixels now."""
        done = subprocess.run(["xwd", "-silent", "-id", str(self.id)], env=self.display.env(),
                              capture_output=True, check=True, timeout=30)
        return Picture.from_xwd(done.stdout)

    def shot_while_waiting(self, last):
        """The window's pixels now, kept in `last`; None while the window
        cannot be read (a window that switches to or from the whole display
        is unmapped for a moment), the reason kept in `last` instead."""
        try:
            last[:] = [self.shot()]
        except subprocess.CalledProcessError as error:
            last[:] = [None, "xwd could not read the window: %s" % error.stderr.decode(errors="replace").strip()]
        return last[0]

    def _no_shot(self, what, limit, last):
        raise Timeout("the window never showed %s in %g s: %s" % (what, limit, last[1] if last else "no picture"))

    def keep(self, picture, name):
        """`picture` saved as a PNG in the display's folder; its path."""
        self.display.shots += 1
        path = self.display.home / ("%02d-%s.png" % (self.display.shots, re.sub(r"\W+", "-", name)))
        picture.save_png(path)
        return path

    def wait_shows(self, expected, limit=10.0):
        """The window's picture once it shows `expected`; Timeout naming it,
        the screenshot's path and the pixels that differ when it does not
        within `limit` seconds."""
        last = []

        def matches():
            shot = self.shot_while_waiting(last)
            return shot is not None and expected.seen_in(shot)
        if wait_until(matches, limit, 0.1):
            return last[0]
        if not last or last[0] is None:
            self._no_shot(expected.name, limit, last)
        raise Timeout("the window never showed %s in %g s: %s (screenshot: %s)" % (
            expected.name, limit, expected.differences(last[0]), self.keep(last[0], "not-" + expected.name)))

    def wait_changed(self, before, what, limit=5.0):
        """The window's picture once it is no longer `before`; Timeout
        saying that `what` changed nothing."""
        last = []

        def changed():
            shot = self.shot_while_waiting(last)
            return shot is not None and shot != before
        if wait_until(changed, limit, 0.2):
            return last[0]
        if not last or last[0] is None:
            self._no_shot("a change after " + what, limit, last)
        raise Timeout("%s changed nothing in the window in %g s (screenshot: %s)" % (
            what, limit, self.keep(last[0], "unchanged")))

    def close(self):
        """Asks the window to close, as a window manager's close button does:
        the WM_DELETE_WINDOW message of the ICCCM."""
        send_close(self.display.name, self.id)


def send_close(display_name, wid):
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = x.XOpenDisplay(display_name.encode())
    assert connection, "cannot open the display %s" % display_name
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = wid
    event.xclient.message_type = x.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent(connection, wid, 0, 0, ctypes.byref(event))
    x.XFlush(connection)
    x.XCloseDisplay(connection)


class Picture:
    """`width` x `height` pixels as RGB bytes, rows top to bottom."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, "a picture of %dx%d needs %d bytes" % (width, height, width * height * 3)
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def __eq__(self, other):
        if not isinstance(other, Picture):
            return NotImplemented  # None: a part that does not fit in a smaller window
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    @classmethod
    def from_xwd(cls, data):
        """A window dump of a 24-bit display, as xwd writes it (its header in
        big-endian words, its pixels 32 bits each in the image's order)."""
        (header_size, _, _, _, width, height, _, byte_order, _, _, _, bits, line, _, red, green, blue, _, _,
         colours) = struct.unpack(">20I", data[:80])
        assert bits == 32 and line == width * 4 and (red, green, blue) == (0xFF0000, 0xFF00, 0xFF), \
            "an unexpected window dump: %d bits a pixel, masks %x %x %x" % (bits, red, green, blue)
        start = header_size + colours * 12
        pixels = data[start:start + line * height]
        # In memory order the pixel 0x00RRGGBB is B G R 0 (LSBFirst) or 0 R G B.
        order = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
        rgb = bytearray(width * height * 3)
        for channel, at in enumerate(order):
            rgb[channel::3] = pixels[at::4]
        return cls(width, height, rgb)

    @classmethod
    def read(cls, path):
        """Any picture file that ImageMagick reads (PNG, PPM), as RGB."""
        return cls.from_ppm(subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True,
                                           check=True, timeout=30).stdout)

    @classmethod
    def from_ppm(cls, data):
        """A binary PPM of 8 bits a channel."""
        magic, width, height, top, rest = data.split(maxsplit=4)
        assert magic == b"P6" and top == b"255", "not a binary PPM of 8 bits: %r" % data[:20]
        return cls(int(width), int(height), rest)

    def row(self, y, x=0, width=None):
        width = self.width - x if width is None else width
        start = (y * self.width + x) * 3
        return self.rgb[start:start + width * 3]

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            return None
        return Picture(width, height, b"".join(self.row(y + i, x, width) for i in range(height)))

    def scaled(self, scale):
        """Each pixel as a square of `scale` x `scale`."""
        rows = []
        for y in range(self.height):
            row, wide = self.row(y), bytearray(self.width * 3 * scale)
            for channel in range(3):
                for copy in range(scale):
                    wide[3 * copy + channel::3 * scale] = row[channel::3]
            rows.append(bytes(wide) * scale)
        return Picture(self.width * scale, self.height * scale, b"".join(rows))

    def stretched(self, width, height):
        """The picture shown `width` x `height` (at least its own size), each
        pixel a solid block of whole pixels: pixel (x, y) of the result is
        pixel (x * self.width // width, y * self.height // height), the
        nearest-pixel mapping of the window's rule (console/picture_place.h)."""
        columns = [x * self.width // width for x in range(width)]
        rows, built = [], {}
        for y in range(height):
            source = y * self.height // height
            if source not in built:
                row = self.row(source)
                built[source] = b"".join(row[3 * x:3 * x + 3] for x in columns)
            rows.append(built[source])
        return Picture(width, height, b"".join(rows))

    def block_corners(self, width, height):
        """The first pixel of each block of a picture of `width` x `height`
        that this one shows stretched (the inverse of stretched): a picture
        of `width` x `height`."""
        def edge(i, source, shown):
            return -(-i * shown // source)
        columns = [edge(x, width, self.width) for x in range(width)]
        rows = []
        for y in range(height):
            row = self.row(edge(y, height, self.height))
            rows.append(b"".join(row[3 * x:3 * x + 3] for x in columns))
        return Picture(width, height, b"".join(rows))

    def sampled(self, step):
        """Every `step`-th pixel of every `step`-th row: a picture enlarged
        `step` times brought back to its size."""
        rows = []
        for y in range(0, self.height, step):
            row, narrow = self.row(y), bytearray(len(range(0, self.width, step)) * 3)
            for channel in range(3):
                narrow[channel::3] = row[channel::3 * step]
            rows.append(bytes(narrow))
        return Picture(len(range(0, self.width, step)), len(rows), b"".join(rows))

    def blacked(self, boxes):
        """The picture with each box (x, y, width, height) black."""
        rgb = bytearray(self.rgb)
        for x, y, width, height in boxes:
            for row in range(y, min(y + height, self.height)):
                start = (row * self.width + x) * 3
                rgb[start:start + min(width, self.width - x) * 3] = bytes(min(width, self.width - x) * 3)
        return Picture(self.width, self.height, rgb)

    def pixel(self, x, y):
        return "#%02x%02x%02x" % tuple(self.row(y, x, 1))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.row(y) for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(
            ">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw, 3)) +
            chunk(b"IEND", b""))


def differences(seen, wanted):
    """How `seen` differs from `wanted`, in words: the number of pixels, the
    box around them and the first of them."""
    if seen is None:
        return "the picture lies outside the window"
    if (seen.width, seen.height) != (wanted.width, wanted.height):
        return "%dx%d pixels, not %dx%d" % (seen.width, seen.height, wanted.width, wanted.height)
    count, box, first = 0, None, None
    for y in range(seen.height):
        if seen.row(y) == wanted.row(y):
            continue
        for x in range(seen.width):
            if seen.row(y, x, 1) != wanted.row(y, x, 1):
                count += 1
                first = first or (x, y)
                box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
    if not count:
        return "no pixel differs"
    x, y = first
    return "%d pixels differ, from (%d,%d) to (%d,%d); the first, (%d,%d), is %s, not %s" % (
        count, box[0], box[1], box[2], box[3], x, y, seen.pixel(x, y), wanted.pixel(x, y))


class Expected:
    """What a part of the window must show: the cells `rows` x `cols` from
    `row`, `col` (from 1) of the renderer's picture `source`, each pixel a
    square of `scale`, the picture's corner at `at` in the window. `masks`
    are cells that may differ (drawn in random colours), as (row, col,
    length) in screen cells, blacked out on both sides."""

    def __init__(self, name, source, row, col, rows, cols, scale, at=(0, 0), masks=()):
        self.name = name
        self.x = at[0] + (col - 1) * CELL_W * scale
        self.y = at[1] + (row - 1) * CELL_H * scale
        self.boxes = [((mcol - col) * CELL_W * scale, (mrow - row) * CELL_H * scale,
                       length * CELL_W * scale, CELL_H * scale) for mrow, mcol, length in masks]
        part = source.crop((col - 1) * CELL_W, (row - 1) * CELL_H, cols * CELL_W, rows * CELL_H)
        self.picture = part.scaled(scale).blacked(self.boxes)

    def part_of(self, shot):
        part = shot.crop(self.x, self.y, self.picture.width, self.picture.height)
        return part.blacked(self.boxes) if part else None

    def seen_in(self, shot):
        return self.part_of(shot) == self.picture

    def differences(self, shot):
        return "at (%d,%d) in the window, %s" % (self.x, self.y, differences(self.part_of(shot), self.picture))


def rendered(tool, path, *args):
    """The picture that render_screen_tool draws into `path` (a .ppm file):
    `args` are its words before the file ("instructions", "options",
    "text", ROW, ...)."""
    subprocess.run([str(tool), *map(str, args), str(path)], check=True, capture_output=True, timeout=60)
    return Picture.from_ppm(path.read_bytes())

