"""A program run in a tmux pane of its own server, 80x25, for the tests:
keys in, screens out."""

import os
import shlex
import subprocess
import tempfile
import time

from . import screen


class Pane:
    def __init__(self, command, cwd, env=None, width=80, height=25):
        self.dir = tempfile.mkdtemp(prefix="vx-tmux-")
        self.socket = os.path.join(self.dir, "socket")
        self.status_file = os.path.join(self.dir, "status")
        # Set before the pane starts: no status line, no Escape held back.
        self.conf = os.path.join(self.dir, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g status off\nset -g escape-time 0\n")
        # The pane stays after the program ends, with its exit status noted.
        shell = f"{command}; echo $? > {shlex.quote(self.status_file)}; sleep 600"
        run_env = dict(os.environ)
        run_env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        run_env.update(env or {})
        subprocess.run(["tmux", "-S", self.socket, "-f", self.conf, "new-session", "-d", "-x", str(width),
                        "-y", str(height), "-c", cwd, shell], check=True, env=run_env)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", self.conf, *args], check=True, capture_output=True,
                              text=True).stdout

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", *(["-l"] if literal else []), *keys)

    def capture(self):
        return self.tmux("capture-pane", "-p", "-e")

    def grid(self):
        return screen.parse(self.capture())

    def text(self):
        return screen.text(self.grid())

    def status(self):
        try:
            with open(self.status_file) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait(self, check, what, timeout=30.0, every=0.1):
        """Waits until check(pane) is true; fails naming `what` and showing
        the screen when it is not within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            if check(self):
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: not within {timeout} s; the screen:\n{self.text()}")
            time.sleep(every)

    def wait_for_text(self, needle, timeout=30.0):
        self.wait(lambda p: needle in p.text(), f'"{needle}" on the screen', timeout)

    def wait_until_still(self, seconds=0.6, timeout=30.0):
        """The screen once it has not changed for `seconds`."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            now = self.capture()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return screen.parse(now)
            time.sleep(0.05)
        raise AssertionError(f"the screen did not settle within {timeout} s:\n{self.text()}")

    def wait_for_exit(self, timeout=30.0):
        self.wait(lambda p: p.status() is not None, "the program's end", timeout)
        return self.status()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
