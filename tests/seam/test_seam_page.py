"""The seam's contract on the page's machine, in headless Chromium: the cases
of seam_cases.cpp, built into a page of their own (page_entry.cpp in place
of the game's entry, beside the page that `make web` builds), each run on a
fresh load of that page by the page's own script, its case named in the
address. A case leaves its summary in window.vxSeamResult: "passed",
"skipped: why", or what it found wrong.

Run as /usr/bin/python3 -m pytest tests/seam/test_seam_page.py, with
VX_SEAM_PAGE naming the page's folder (BUILD/web-build/seam)."""

import fcntl
import os
import pathlib
import re
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from drivers.chromium import chromium, serve  # noqa: E402  (the browser and the server the web tests use)
from drivers.poll import wait_until  # noqa: E402

CASES = re.findall(r'\{"(\w+)", \w+\}', (HERE / "seam_cases.cpp").read_text())


def page_folder():
    """The seam's page, built (by one test at a time) when it is missing."""
    folder = pathlib.Path(os.environ.get("VX_SEAM_PAGE", REPO / "build" / "web-build" / "seam")).resolve()
    top = folder.parent.parent
    if not (folder / "virxanel.wasm").is_file():
        top.mkdir(parents=True, exist_ok=True)
        with open(top / ".web-build.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not (folder / "virxanel.wasm").is_file():
                subprocess.run(["make", "-C", str(REPO), "BUILD=%s" % top, "web"], check=True,
                               stdout=subprocess.DEVNULL)
    return folder


@pytest.fixture(scope="module")
def page():
    with serve(page_folder()) as url, chromium() as driver:
        yield driver, url


def test_every_case_is_found():
    assert len(CASES) >= 9, "the cases of seam_cases.cpp were not found: %r" % CASES


@pytest.mark.timeout(60)
@pytest.mark.parametrize("case", CASES)
def test_the_page_keeps_the_contract(page, case):
    driver, url = page
    driver.get(url + "?case=" + case)
    # The summary, or what the page tells when it could not run the case.
    summary = wait_until(lambda: driver.execute_script(
        "return window.vxSeamResult || (vxPage.ended || /could not start/.test("
        "document.getElementById('message').textContent) ? '' : null);"), 40)
    message = driver.execute_script("return document.getElementById('message').textContent;")
    assert summary, "%s: no result from the page, which says %r" % (case, message)
    if summary.startswith("skipped: "):
        pytest.skip(summary[len("skipped: "):])
    assert summary == "passed", "%s: %s" % (case, summary)
