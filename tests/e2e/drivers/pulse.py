"""The sound outlet: a PulseAudio daemon of the test's own, with one null
sink, whose monitor parec records as the game plays into it.

  server = SoundServer(folder)      # socket, state and log in `folder`
  env = server.client_env()         # what a client needs to reach it (and no other)
  capture = server.record(path)     # raw s16le mono at 48 kHz from the sink's monitor
  ...
  capture.stop(); server.stop()

Nothing of it is system-wide: the daemon loads no configuration, runs
without D-Bus, shared memory or real-time scheduling, and reaches nothing
but its own socket. PulseAudio refuses to run as root outside its system
mode, so as root it runs as the unprivileged user `nobody`, which owns the
folder; and at the niceness of a desktop's server (-11, which it cannot
take itself as `nobody`), so that the other tests that run beside it do not
starve it.

As root, `nice_player(command)` gives a program that plays into it that
niceness too: SDL's audio thread must write every few milliseconds, and on
a machine busy with a whole test suite a thread of ordinary niceness can
wait longer than the server holds, which leaves a hole in a tone that no
desktop that plays sound shows."""

import os
import pathlib
import pwd
import shutil
import signal
import subprocess

from drivers.poll import Timeout, wait_until

RATE = 48000
SINK = "vx"
NICE = ["nice", "-n", "-11"]


def nice_player(command):
    """`command` at the server's niceness where that can be had (as root)."""
    return NICE + list(command) if os.geteuid() == 0 else list(command)


def end(process, how):
    """Ends `process` with the signal `how`, or kills it after 10 s."""
    if process.poll() is None:
        process.send_signal(how)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class SoundServer:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.socket = self.folder / "native"
        for tool in ("pulseaudio", "parec", "pactl"):
            assert shutil.which(tool), "no %s here (the test set of scripts/deps.sh installs it)" % tool
        (self.folder / "client.conf").write_text("autospawn = no\n")
        as_user = []
        if os.geteuid() == 0:
            for parent in self.folder.resolve().parents:
                assert parent.stat().st_mode & 0o001, \
                    "%s is closed to other users: the sound server, run as nobody, cannot reach its folder" % parent
            nobody = pwd.getpwnam("nobody")
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
            as_user = NICE + ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                              "--clear-groups"]
        home = str(self.folder)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": home, "XDG_CONFIG_HOME": home,
               "PULSE_RUNTIME_PATH": home, "PULSE_STATE_PATH": home}
        self.log = open(self.folder / "daemon.log", "wb")
        self.daemon = subprocess.Popen(
            as_user + ["pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--system=no",
                       "--exit-idle-time=-1", "--disable-shm=yes", "--realtime=no", "--high-priority=no",
                       "--log-target=stderr", "--log-level=notice",
                       "-L", "module-null-sink sink_name=%s rate=%d channels=1 format=s16le" % (SINK, RATE),
                       "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, cwd=home)
        if not wait_until(lambda: self.daemon.poll() is not None or self._answers(), 15):
            self.stop()
            raise Timeout("the PulseAudio daemon did not answer within 15 s; its log:\n" + self.log_text())
        if self.daemon.poll() is not None:
            raise AssertionError("the PulseAudio daemon ended at once; its log:\n" + self.log_text())

    def client_env(self):
        """The environment that takes a client to this server alone."""
        return {"PULSE_SERVER": "unix:%s" % self.socket, "PULSE_CLIENTCONFIG": str(self.folder / "client.conf"),
                "PULSE_COOKIE": str(self.folder / "client-cookie")}

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=dict(os.environ, **self.client_env()),
                              capture_output=True, text=True, timeout=10)

    def _answers(self):
        return self.socket.exists() and self._pactl("info").returncode == 0

    def sink_inputs(self):
        """How many streams play into the sink now."""
        return len([line for line in self._pactl("list", "short", "sink-inputs").stdout.splitlines() if line])

    def record(self, path):
        """Starts recording the sink's monitor into `path` and returns once
        the recording runs."""
        return Capture(self, path)

    def log_text(self):
        self.log.flush()
        return (self.folder / "daemon.log").read_text(errors="replace")

    def stop(self):
        end(self.daemon, signal.SIGTERM)
        self.log.close()


class Capture:
    def __init__(self, server, path):
        self.path = pathlib.Path(path)
        self.out = open(self.path, "wb")
        self.err = open(str(self.path) + ".err", "wb")
        self.process = subprocess.Popen(
            ["parec", "--device=%s.monitor" % SINK, "--format=s16le", "--rate=%d" % RATE, "--channels=1",
             "--raw", "--latency-msec=20"],
            env=dict(os.environ, **server.client_env()), stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err)
        # Recording once samples come in (the sink's monitor gives silence
        # while nothing plays).
        if not wait_until(lambda: self.process.poll() is not None or self.path.stat().st_size > 0, 10):
            self.stop()
            raise Timeout("parec recorded nothing in 10 s")
        assert self.process.poll() is None, "parec ended: " + pathlib.Path(str(self.path) + ".err").read_text()

    def stop(self):
        end(self.process, signal.SIGINT)
        self.out.close()
        self.err.close()
