"""The Windows program's command line, under wine: the same options as the
Linux program, named by --help, the same --version, the same answers to
wrong command lines, and the refusals of what it cannot do (an export's:
test_windows_export.py)."""
# xdist: -n 3

import re
import subprocess

import pytest

from windows.fixtures import linux_programs, programs  # noqa: F401 (fixtures)


def options_named(text):
    return re.findall(r"^  (--[a-z-]+)", text, re.M)


def run_linux(programs, *args):
    return subprocess.run(programs.linux_program(*args), capture_output=True, text=True, timeout=30,
                          stdin=subprocess.DEVNULL)


@pytest.mark.timeout(60)
def test_help_names_every_option_of_the_linux_program_and_version_is_its_first_line(linux_programs):
    windows = linux_programs.run_windows("--help")
    linux = run_linux(linux_programs, "--help")
    assert windows.returncode == 0
    assert options_named(windows.stdout.decode()) == options_named(linux.stdout)
    assert "%LOCALAPPDATA%\\VIRXANEL\\HIGHSCOR" in windows.stdout.decode()
    version = linux_programs.run_windows("--version").stdout.decode().splitlines()[0]
    assert version == run_linux(linux_programs, "--version").stdout.splitlines()[0]


WRONG = [
    ["--bogus"],
    ["--record"],
    ["--speed", "3", "--replay", "x.vxr"],
    ["--record", "a.vxr", "--replay", "b.vxr"],
    ["--scale", "2"],
]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("args", WRONG, ids=[" ".join(a) for a in WRONG])
def test_a_wrong_command_line_is_told_as_on_linux(linux_programs, args):
    windows = linux_programs.run_windows(*args)
    linux = run_linux(linux_programs, *args)
    assert (windows.returncode, windows.stderr.decode()) == (linux.returncode, linux.stderr) == (2, linux.stderr)


REFUSED = [
    ("a recording that is not there", ["--replay", "nothing.vxr"], "virxanel: cannot read nothing.vxr: "),
    ("a recording that is no recording", ["--replay", "HIGHSCOR"], "virxanel: HIGHSCOR: "),
    ("recording into the high-score file", ["--record", "HIGHSCOR"],
     "virxanel: cannot write HIGHSCOR: it is the high-score file"),
]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("what,args,says", REFUSED, ids=[r[0] for r in REFUSED])
def test_what_cannot_be_done_is_refused_on_one_line_before_the_console_is_touched(programs, run_dir, what, args,
                                                                                   says):
    (run_dir / "HIGHSCOR").write_bytes(b'0,"_______"\r\n' * 10)
    (run_dir / "game.vxr").write_bytes(b"VIRXANEL recording 1\nseed 1\n")
    done = programs.run_windows(*args, cwd=run_dir)
    told = done.stderr.decode()
    assert done.returncode == 1, what
    assert told.startswith(says) and told.count("\n") == 1, told
    assert (run_dir / "HIGHSCOR").read_bytes() == b'0,"_______"\r\n' * 10
