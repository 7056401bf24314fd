"""What every end-to-end test shares: the build folder under test (--build,
the CMake build folder of the tests), its program and tools, and a folder of
the test's own where the programs run and write.

Each test file is one ctest test (tests/CMakeLists.txt), run as
  /usr/bin/python3 -m pytest tests/e2e/test_NAME.py --build BUILD_DIR
and every test has a time limit (pytest-timeout): a test that hangs fails
with its stack, never the whole run."""

import os
import pathlib

import pytest

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent


def pytest_addoption(parser):
    parser.addoption("--build", default=os.environ.get("VX_BUILD", ""),
                     help="the CMake build folder of the tests (holds virxanel and tests/)")


@pytest.fixture(scope="session")
def build(request):
    """The build folder under test."""
    folder = request.config.getoption("--build")
    if not folder:
        raise pytest.UsageError("no build folder: pass --build BUILD_DIR or set VX_BUILD")
    path = pathlib.Path(folder).resolve()
    assert path.is_dir(), "no build folder at %s" % path
    return path


@pytest.fixture(scope="session")
def program(build):
    """The game as built: BUILD/virxanel."""
    path = build / "virxanel"
    assert os.access(path, os.X_OK), "no program at %s" % path
    return path


@pytest.fixture(scope="session")
def tool(build):
    """tool(NAME): the test tool BUILD/tests/NAME, which must exist."""
    def find(name):
        path = build / "tests" / name
        assert os.access(path, os.X_OK), "no tool at %s" % path
        return path
    return find


@pytest.fixture
def run_dir(tmp_path):
    """An empty folder where the program under test runs and writes."""
    folder = tmp_path / "run"
    folder.mkdir()
    return folder


@pytest.fixture
def terminal(tmp_path):
    """A private tmux server with an 80x25 pane (drivers/tmux.py); stopped,
    and its program with it, when the test ends."""
    from drivers.tmux import Terminal
    term = Terminal(tmp_path / "tmux")
    yield term
    term.stop()


# --- Figures -----------------------------------------------------------------
# A test that measures something (how long an end took, a peak of memory)
# reports it with figure(TEXT); the figures are printed after the run, from
# every worker when a file's cases run side by side (pytest-xdist).
# figure(TEXT, largest=LABEL, value=N) also counts N towards the largest
# value of LABEL over the run, printed as LABEL % N and the test it came from.

@pytest.fixture
def figure(record_property):
    def report(text, largest=None, value=None):
        record_property("figure", (text, largest, value))
    return report


def pytest_terminal_summary(terminalreporter):
    figures, largest = [], {}
    for reports in terminalreporter.stats.values():
        for report in reports:
            if getattr(report, "when", None) != "call":
                continue
            for name, told in report.user_properties:
                if name != "figure":
                    continue
                text, label, value = told
                figures.append((report.location[:2], text))
                if label is not None and (label not in largest or value > largest[label][0]):
                    largest[label] = (value, report.nodeid)
    # In the order of the file (the cases of a table as they ran).
    for _, text in sorted(figures, key=lambda figure: figure[0]):
        terminalreporter.write_line(text)
    for label, (value, nodeid) in sorted(largest.items()):
        terminalreporter.write_line("%s (%s)" % (label % value, nodeid.split("::")[-1]))


# --- The window and the page --------------------------------------------------
# A private X display, the page built by `make web` once a run, its server
# and a browser.

import contextlib  # noqa: E402
import fcntl  # noqa: E402
import subprocess  # noqa: E402


@pytest.fixture
def display(tmp_path):
    """A private Xvfb display of 1600x1000 pixels (drivers/xvfb.py); it and
    the programs started on it are stopped when the test ends."""
    from drivers.xvfb import Display
    screen = Display(tmp_path / "display")
    yield screen
    screen.stop()


def web_folder_of(build):
    """Where `make web` puts the page for the build folder `build`: beside it."""
    return pathlib.Path(build).resolve().parent / "web"


def pytest_collection_finish(session):
    """The page, when a test wants it and it is missing, is built by `make
    web` once, before any test's time limit runs, by one test run at a time
    (the others wait for the lock and find it built)."""
    if not any("web_folder" in getattr(item, "fixturenames", ()) for item in session.items):
        return
    folder = web_folder_of(session.config.getoption("--build"))

    def built():
        return all((folder / name).is_file() and (folder / name).stat().st_size for name in
                   ("index.html", "virxanel.wasm", "sw.js"))
    if built():
        return
    folder.parent.mkdir(parents=True, exist_ok=True)
    with open(folder.parent / ".web-build.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not built():
            subprocess.run(["make", "-C", str(REPO), "BUILD=%s" % folder.parent, "web"], check=True,
                           stdout=subprocess.DEVNULL)


@pytest.fixture(scope="session")
def web_folder(build):
    """The page's folder as `make web` builds it (index.html, virxanel.wasm, sw.js, ...)."""
    folder = web_folder_of(build)
    assert (folder / "sw.js").is_file(), "no page built at %s" % folder
    return folder


@pytest.fixture(scope="session")
def site(web_folder):
    """The page served on a free loopback port for the whole run: its URL."""
    from drivers.chromium import serve
    with serve(web_folder) as url:
        yield url


@pytest.fixture
def browser():
    """browser(width, height, downloads=None): a Page (drivers/chromium.py)
    in a headless Chromium of its own, quit when the test ends. Its console
    must then hold no warning or error but those the test expects
    (Page.expected_noise)."""
    from drivers.chromium import Page, chromium
    with contextlib.ExitStack() as stack:
        pages = []

        def open_browser(width=1000, height=600, downloads=None):
            pages.append(Page(stack.enter_context(chromium(width, height, downloads))))
            return pages[-1]
        yield open_browser
        noise = [entry for page in pages for entry in page.noise()]
    assert not noise, "warnings or errors in the browser's console: %r" % (noise,)
