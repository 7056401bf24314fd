"""An X display of the test's own (Xvfb), the game's window on it, its
picture and keys typed into it."""

import ctypes
import os
import subprocess
import tempfile
import time


class Display:
    def __init__(self, width=1600, height=1000):
        self.dir = tempfile.mkdtemp(prefix="vx-xvfb-")
        read, write = os.pipe()
        # -displayfd picks a free display and writes its number once ready.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                                        "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        assert number, "Xvfb did not start"
        self.name = ":" + number
        self.env = {"DISPLAY": self.name}

    def run(self, *args, **kwargs):
        env = dict(os.environ)
        env.update(self.env)
        return subprocess.run(list(args), env=env, capture_output=True, **kwargs)

    def window(self, title="^VIRXANEL$", timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--name", title).stdout.split()
            if found:
                return Window(self, int(found[0]))
            time.sleep(0.1)
        raise AssertionError(f"no window titled {title} on {self.name} within {timeout} s")

    def close(self):
        self.server.terminate()
        self.server.wait(10)


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def differing(self, other):
        """How many pixels differ (all of them when the sizes do)."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        return sum(1 for i in range(0, len(self.rgb), 3) if self.rgb[i:i + 3] != other.rgb[i:i + 3])

    def save(self, path):
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", path],
                       input=self.rgb, check=True)


class Window:
    def __init__(self, display, wid):
        self.display, self.id = display, wid

    def geometry(self):
        out = self.display.run("xdotool", "getwindowgeometry", "--shell", str(self.id), text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def picture(self):
        shot = self.display.run("sh", "-c", f"xwd -silent -id {self.id} | convert xwd:- -depth 8 rgb:-").stdout
        _, _, width, height = self.geometry()
        assert len(shot) == width * height * 3, f"a picture of {len(shot)} bytes for {width}x{height}"
        return Picture(width, height, shot)

    def keys(self, *keys):
        self.display.run("xdotool", "key", "--window", str(self.id), "--delay", "60", *keys)

    def type(self, text):
        # As a keyboard types, to the window with the focus: a key sent to a
        # window by name carries no Shift that wine would see.
        self.display.run("xdotool", "windowfocus", "--sync", str(self.id))
        self.display.run("xdotool", "type", "--delay", "80", text)

    def close(self):
        """Asks the window to close, as a window manager does
        (WM_DELETE_WINDOW)."""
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

        d = x.XOpenDisplay(self.display.name.encode())
        assert d, "cannot open the display"
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = self.id
        event.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(d, self.id, 0, 0, ctypes.byref(event))
        x.XFlush(d)
        x.XCloseDisplay(d)
