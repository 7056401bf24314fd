"""What `make windows` hands a Windows player: the program linked
statically, the zip, and the per-user installer and its uninstaller, run
silently in a wine prefix of this test's own."""
# xdist: -n 3

import glob
import os
import subprocess
import zipfile

import pytest

from windows.wine import WINE, WINESERVER, make_prefix, quiet_env, stop_prefix

BUILD = os.environ.get("VX_WINDOWS_BUILD", "")
VERSION = os.environ.get("VX_VERSION", "")
# The DLLs of Windows itself, which every Windows has.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "winmm.dll", "shell32.dll", "ole32.dll",
                "advapi32.dll"}


def imported_dlls(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True, capture_output=True, text=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}


@pytest.mark.timeout(60)
def test_the_program_is_64_bit_and_needs_no_dll_but_windows_own():
    exe = os.path.join(BUILD, "virxanel.exe")
    kind = subprocess.run(["file", "-b", exe], check=True, capture_output=True, text=True).stdout
    assert "PE32+" in kind and "x86-64" in kind, kind
    dlls = imported_dlls(exe)
    assert dlls <= WINDOWS_DLLS, f"it needs {sorted(dlls - WINDOWS_DLLS)}"


@pytest.mark.timeout(60)
def test_the_zip_holds_the_program_the_readme_and_the_licences():
    path = os.path.join(BUILD, f"virxanel-{VERSION}-win64.zip")
    with zipfile.ZipFile(path) as z:
        assert sorted(z.namelist()) == ["LICENSE.txt", "README.txt", "THIRD-PARTY.txt", "virxanel.exe"]
        readme = z.read("README.txt")
        assert b"\r\n" in readme and b"\n" not in readme.replace(b"\r\n", b""), "README.txt is not Windows text"
        assert z.read("virxanel.exe")[:2] == b"MZ"


def user_folder(prefix):
    folders = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData"))
    folders = [f for f in folders if "Public" not in f]
    assert folders, "the prefix has no user's AppData"
    return folders[0]


def utf16(text):
    return text.encode("utf-16-le")


@pytest.mark.timeout(180)
@pytest.fixture
def own_prefix(tmp_path):
    prefix = str(tmp_path / "prefix")
    make_prefix(prefix)
    yield prefix
    stop_prefix(prefix)


def test_the_installer_and_the_uninstaller_run_silently_for_the_player_alone(own_prefix):
    prefix = own_prefix
    env = dict(os.environ)
    env.update(quiet_env(prefix))
    env.pop("DISPLAY", None)

    def run(*args, timeout=60):
        done = subprocess.run([WINE, *args], env=env, capture_output=True, timeout=timeout)
        # The uninstaller runs on from a copy of itself: wait for every
        # process of the prefix.
        subprocess.run([WINESERVER, "-w"], env=env, timeout=timeout)
        return done

    setup = os.path.join(BUILD, f"virxanel-{VERSION}-setup.exe")
    assert run(setup, "/S").returncode == 0
    appdata = user_folder(prefix)
    installed = os.path.join(appdata, "Local", "Programs", "VIRXANEL")
    assert sorted(os.listdir(installed)) == ["LICENSE.txt", "README.txt", "THIRD-PARTY.txt", "uninstall.exe",
                                             "virxanel.exe"]
    shortcut = os.path.join(appdata, "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "VIRXANEL.lnk")
    with open(shortcut, "rb") as f:
        link = f.read()
    assert utf16("--window --data-home") in link, "the shortcut does not start the window with the player's data"
    assert utf16("virxanel.exe") in link
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        assert "Uninstall\\\\VIRXANEL]" in f.read(), "no entry among the installed programs"
    version = run(os.path.join(installed, "virxanel.exe"), "--version")
    assert version.stdout.decode().splitlines()[0] == f"virxanel {VERSION}"

    # The scores the game kept are the player's: the uninstaller leaves them.
    scores = os.path.join(appdata, "Local", "VIRXANEL")
    os.makedirs(scores)
    with open(os.path.join(scores, "HIGHSCOR"), "wb") as f:
        f.write(b'100,"KEPT"\r\n')
    assert run(os.path.join(installed, "uninstall.exe"), "/S").returncode == 0
    assert not os.path.exists(installed), os.listdir(installed)
    assert not os.path.exists(shortcut)
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        assert "Uninstall\\\\VIRXANEL]" not in f.read(), "the entry among the installed programs stayed"
    assert os.path.exists(os.path.join(scores, "HIGHSCOR"))
