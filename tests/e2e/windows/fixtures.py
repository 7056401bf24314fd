"""The fixtures of the Windows tests: the programs and the wine prefix."""

import os
import tempfile

import pytest

from .wine import Programs, make_prefix


@pytest.fixture(scope="session")
def programs():
    windows_build = os.environ.get("VX_WINDOWS_BUILD")
    if not windows_build or not os.path.exists(os.path.join(windows_build, "virxanel.exe")):
        pytest.fail("VX_WINDOWS_BUILD names no build folder with virxanel.exe")
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.exists(os.path.join(prefix, "system.reg")):
        # Run alone, outside ctest: a prefix of this run's own.
        prefix = prefix or tempfile.mkdtemp(prefix="vx-wine-", dir=windows_build)
        make_prefix(prefix)
    return Programs(windows_build, os.environ.get("VX_LINUX_BUILD"), prefix)


@pytest.fixture
def linux_programs(programs):
    if not programs.linux or not os.path.exists(programs.linux):
        pytest.fail("VX_LINUX_BUILD names no build folder with the Linux program")
    return programs


@pytest.fixture
def workdir(tmp_path):
    """The folder a program is started in, its HIGHSCOR with it."""
    return tmp_path
