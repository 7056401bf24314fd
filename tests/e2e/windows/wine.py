"""The Windows program under wine, and the Linux program beside it, for the
end-to-end tests: where they are (VX_WINDOWS_BUILD, --build) and the wine
prefix they share (WINEPREFIX, made once per run)."""

import os
import subprocess

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
HERE = os.path.dirname(os.path.abspath(__file__))


def quiet_env(prefix):
    """The environment of a program in `prefix`: its display (make_prefix.sh
    tells why every program has one), and no ALSA driver: no sound device
    answers in the tests, and wine's ALSA driver would write what it finds
    missing over the screen."""
    env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "winemenubuilder.exe=d;winealsa.drv=d"}
    try:
        with open(os.path.join(prefix, "display")) as f:
            env["DISPLAY"] = f.read().strip()
    except FileNotFoundError:
        pass
    return env


def make_prefix(prefix):
    subprocess.run(["bash", os.path.join(HERE, "make_prefix.sh"), prefix], check=True, capture_output=True)


def stop_prefix(prefix):
    subprocess.run(["bash", os.path.join(HERE, "make_prefix.sh"), "--stop", prefix], capture_output=True)


class Programs:
    def __init__(self, windows_build, linux_build, prefix):
        self.exe = os.path.join(windows_build, "virxanel.exe")
        self.linux = os.path.join(linux_build, "virxanel") if linux_build else None
        self.tools = os.path.join(linux_build, "tests") if linux_build else None
        self.prefix = prefix
        self.env = quiet_env(prefix)

    def windows(self, *args):
        """The words that run the Windows program under wine (with self.env)."""
        return [WINE, self.exe, *args]

    def linux_program(self, *args):
        return [self.linux, *args]

    def run_windows(self, *args, cwd=None, timeout=60, stdin=None):
        env = dict(os.environ)
        env.update(self.env)
        return subprocess.run([WINE, self.exe, *args], cwd=cwd, env=env, capture_output=True, timeout=timeout,
                              stdin=stdin if stdin is not None else subprocess.DEVNULL)

    def windows_path(self, unix_path):
        """The path wine gives a Unix path (its drive Z: is the root)."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")
