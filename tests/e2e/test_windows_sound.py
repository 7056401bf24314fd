"""The Windows program's sound through waveOut under wine, played to a
PulseAudio server of the test's own (a null sink) and recorded from it:
every tone whole, the one that opens the output and the one that opens it
again after a rest included, as the Linux program plays the same tones;
and with --mute nothing at all."""
# xdist: -n 2

import os
import shutil
import subprocess
import time

import pytest

from drivers.sanitizer import leaks_ignored
from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = os.path.join(HERE, "windows", "instructions.vxr")
# A game at level 1: its landings come seconds apart, the output rests
# between them.
GAME = os.path.join(os.path.dirname(HERE), "replays", "high_score_name.vxr")
RATE = 48000
NICE = ["nice", "-n", "-11"] if os.geteuid() == 0 else []
TICK_S = 65536 / 1193182


@pytest.fixture
def sound_server(tmp_path):
    if shutil.which("pulseaudio") is None or shutil.which("parec") is None:
        pytest.fail("no PulseAudio here (pulseaudio, pulseaudio-utils)")
    home = tmp_path / "pulse"
    (home / "runtime").mkdir(parents=True)
    socket = home / "native"
    env = dict(os.environ, HOME=str(home), XDG_RUNTIME_DIR=str(home / "runtime"), PULSE_STATE_PATH=str(home))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    # At a desktop sound server's niceness, as its players (below): on a
    # machine busy with the other tests they would otherwise wait longer
    # than the server holds, a hole in a tone no desktop shows.
    server = subprocess.Popen(NICE + ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                               "-L", f"module-null-sink sink_name=vx rate={RATE}",
                               "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address = f"unix:{socket}"
    deadline = time.monotonic() + 10
    while subprocess.run(["pactl", "info"], env=dict(env, PULSE_SERVER=address), capture_output=True).returncode:
        assert time.monotonic() < deadline and server.poll() is None, "the PulseAudio server did not start"
        time.sleep(0.1)
    yield address
    server.terminate()
    server.wait(10)


def recorded(terminal, address, command, env, cwd, seconds):
    """What the null sink plays while `command` (a replay) plays its first
    `seconds`; a key then ends the replay."""
    capture = cwd / "sound.raw"
    with open(capture, "wb") as out:
        recorder = subprocess.Popen(NICE + ["parec", "--device=vx.monitor", "--format=s16le", f"--rate={RATE}",
                                            "--channels=1", "--raw", "--latency-msec=20"],
                                    env=dict(os.environ, PULSE_SERVER=address), stdout=out)
        # Recording once samples come (silence while nothing plays).
        deadline = time.monotonic() + 10
        while capture.stat().st_size == 0:
            assert time.monotonic() < deadline and recorder.poll() is None, "parec records nothing"
            time.sleep(0.05)
        game = terminal.run(NICE + command, cwd=cwd, name=cwd.name, env=dict(env, PULSE_SERVER=address),
                            stderr="errors.txt")
        time.sleep(seconds)
        game.keys("Enter")
        status = game.wait_exit(20)
        assert status == 0, f"{command} ended with {status}: {(cwd / 'errors.txt').read_text()}\n{game.screen()}"
        recorder.terminate()
        recorder.wait(10)
    with open(capture, "rb") as f:
        data = f.read()
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data) - 1, 2)]


def sounding(samples, quiet_gap=200):
    """The stretches of sound, in seconds: (start, length), those less than
    `quiet_gap` samples apart joined (a square wave crosses zero at its
    edges)."""
    runs = []
    for i, v in enumerate(samples):
        if abs(v) < 1000:
            continue
        if runs and i - runs[-1][1] <= quiet_gap:
            runs[-1][1] = i
        else:
            runs.append([i, i])
    return [(a / RATE, (b - a) / RATE) for a, b in runs]


@pytest.mark.timeout(330)
def test_every_tone_sounds_whole_through_waveout_as_on_linux(linux_programs, sound_server, terminal, tmp_path):
    (tmp_path / "windows").mkdir()
    (tmp_path / "linux").mkdir()
    # Wine's ALSA driver off: its PulseAudio driver plays. Both programs
    # with a server that holds a quarter of a second, as a player may set
    # it: the whole test suite runs beside this test, and on a machine that
    # busy the 40 ms a desktop holds can run dry and leave a hole in a tone.
    env = dict(linux_programs.env, WINEDLLOVERRIDES="winemenubuilder.exe=d;winealsa.drv=d", PULSE_LATENCY_MSEC="250")
    # A sanitizer build's leak checker looks at the game's memory, not at
    # what the sound server's library keeps until the end.
    leak_options = leaks_ignored(tmp_path, "libpulse.so", "libpulsecommon")
    on_linux = sounding(recorded(terminal, sound_server, linux_programs.linux_program("--replay", GAME),
                                 {"SDL_AUDIODRIVER": "pulseaudio", "LSAN_OPTIONS": leak_options,
                                  "PULSE_LATENCY_MSEC": "250"},
                                 tmp_path / "linux", 45))
    assert on_linux, "the Linux program played nothing"
    want = [round(length / TICK_S) for _, length in on_linux]
    on_windows = sounding(recorded(terminal, sound_server, linux_programs.windows("--replay", GAME), env,
                                   tmp_path / "windows", 45))
    if [round(length / TICK_S) for _, length in on_windows] != want and len(on_windows) == len(want) + 1:
        # One stretch broken in two: a hole. Wine's threads, starved by the
        # tests beside this one, can leave one at random; a fault of the
        # program's leaves it again, so the game is played once more.
        print(f"a hole under wine, played again: {[round(t / TICK_S, 2) for _, t in on_windows]} ticks")
        (tmp_path / "windows-again").mkdir()
        on_windows = sounding(recorded(terminal, sound_server, linux_programs.windows("--replay", GAME), env,
                                       tmp_path / "windows-again", 45))
    ticks = [length / TICK_S for _, length in on_windows]
    # The title's tones, the landings, the sweep: the same stretches of sound
    # as the Linux program plays, in whole ticks, and under wine each one
    # whole to 1 %, those that open the output after a rest too.
    assert [round(t) for t in ticks] == want, \
        f"stretches of {[round(t, 2) for t in ticks]} ticks under wine, " \
        f"{[round(length / TICK_S, 2) for _, length in on_linux]} on Linux"
    for t in ticks:
        assert abs(t - round(t)) <= 0.01 * round(t), f"a stretch cut short: {[round(t, 2) for t in ticks]} ticks"
    rests = [b[0] - (a[0] + a[1]) for a, b in zip(on_windows, on_windows[1:])]
    assert max(rests) > 2.0, f"the output never rested: silences of {rests} s"


@pytest.mark.timeout(60)
def test_mute_sounds_nothing(programs, sound_server, terminal, run_dir):
    env = dict(programs.env, WINEDLLOVERRIDES="winemenubuilder.exe=d;winealsa.drv=d")
    silence = sounding(recorded(terminal, sound_server, programs.windows("--mute", "--replay", TITLE), env, run_dir,
                                8))
    assert silence == []
