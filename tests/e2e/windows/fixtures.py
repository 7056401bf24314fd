"""The fixtures of the Windows tests: the programs and the wine prefix."""

import os
import tempfile

import pytest

from .wine import Programs, make_prefix, stop_prefix


@pytest.fixture(scope="session")
def programs(request):
    """The Windows program (VX_WINDOWS_BUILD) in the run's wine prefix, and
    the Linux program of the build folder under test (--build) beside it."""
    windows_build = os.environ.get("VX_WINDOWS_BUILD")
    if not windows_build or not os.path.exists(os.path.join(windows_build, "virxanel.exe")):
        pytest.fail("VX_WINDOWS_BUILD names no build folder with virxanel.exe")
    prefix = os.environ.get("WINEPREFIX")
    own = not prefix or not os.path.exists(os.path.join(prefix, "system.reg"))
    if own:
        # Run alone, outside ctest: a prefix of this run's own.
        prefix = prefix or tempfile.mkdtemp(prefix="vx-wine-", dir=windows_build)
        make_prefix(prefix)
    yield Programs(windows_build, request.config.getoption("--build"), prefix)
    if own:
        stop_prefix(prefix)


@pytest.fixture
def linux_programs(programs):
    if not programs.linux or not os.path.exists(programs.linux):
        pytest.fail("--build names no build folder with the Linux program")
    return programs


