"""What software centres read of the game: the AppStream metainfo that the
build makes from packaging/ and the changelog, clean to appstreamcli at its
most demanding; the screenshot it names, made by the game itself; the
metainfo installed beside the desktop entry it describes, recorded and
uninstalled with the rest; and the making itself, which refuses a changelog
or a metainfo at fault without leaving a file behind."""

import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

from conftest import REPO

APP_ID = "org.example.virxanel"
METAINFO = APP_ID + ".metainfo.xml"
ISSUE = re.compile(r"^[EWIP]: ", re.M)


def run(args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=60, **kw)


def validated(*args):
    """appstreamcli's report on ARGS, which must say nothing but success."""
    done = run(["appstreamcli", *args, "--pedantic", "--no-net"])
    report = done.stdout + done.stderr
    assert done.returncode == 0 and not ISSUE.search(report), \
        "appstreamcli %s finds fault:\n%s" % (" ".join(map(str, args)), report)
    assert report.strip().endswith("Validation was successful."), report
    return report


@pytest.fixture(scope="module")
def version(build):
    cache = (build / "CMakeCache.txt").read_text()
    found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.M)
    assert found, "no project version in %s" % (build / "CMakeCache.txt")
    return found.group(1)


@pytest.fixture(scope="module")
def metainfo(build):
    path = build / METAINFO
    assert path.is_file(), "the build made no %s" % path
    return path


def changelog_releases(text):
    """(version, date, urgency, items) of each release of a Debian
    changelog, read here on their own to hold the build's reading to."""
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    releases = []
    stanza = re.compile(r"^\S+ \(([^)-]+)-[^)]*\) \S+; urgency=(\w+)\n(.*?)^ -- .*?  \w+, +(\d+) (\w+) (\d+) ",
                        re.M | re.S)
    for m in stanza.finditer(text):
        items = [" ".join(item.split()) for item in re.split(r"^  \* ", m.group(3), flags=re.M)[1:]]
        date = "%s-%02d-%02d" % (m.group(6), months.index(m.group(5)) + 1, int(m.group(4)))
        releases.append((m.group(1), date, m.group(2), items))
    return releases


def metainfo_releases(root):
    return [(r.get("version"), r.get("date"), r.get("urgency"), [li.text for li in r.findall("description/ul/li")])
            for r in root.findall("releases/release")]


def test_the_metainfo_is_clean_and_tells_the_releases_of_the_changelog(metainfo, version):
    validated("validate", metainfo)
    root = ET.parse(metainfo).getroot()
    assert root.findtext("id") == APP_ID
    releases = changelog_releases((REPO / "packaging" / "changelog").read_text())
    assert len(releases) >= 2, "the changelog read as %s" % releases
    assert metainfo_releases(root) == releases
    assert releases[0][0] == version, "the newest release is %s, the game %s" % (releases[0][0], version)
    # Nobody is put off by a rating the game does not need.
    rating = root.find("content_rating")
    assert rating is not None and rating.get("type") == "oars-1.1" and len(rating) == 0, \
        "the content rating is not OARS with every attribute none"


def test_the_screenshot_is_the_games_own_picture_of_a_game_under_way(build, metainfo, version):
    image = ET.parse(metainfo).getroot().find("screenshots/screenshot/image")
    assert image is not None, "the metainfo names no screenshot"
    picture = build / ("virxanel-%s.png" % version)
    assert image.text.endswith("/" + picture.name), "the metainfo names %s, the build makes %s" % (image.text,
                                                                                                    picture.name)
    assert picture.is_file(), "the build made no screenshot at %s" % picture
    shape = run(["identify", "-format", "%m %w %h %k", picture])
    assert shape.returncode == 0, shape.stderr
    kind, width, height, colours = shape.stdout.split()
    assert (kind, width, height) == ("PNG", image.get("width"), image.get("height")) == ("PNG", "720", "400"), \
        "the screenshot is %s, the metainfo says %sx%s" % (shape.stdout, image.get("width"), image.get("height"))
    # The well, its pieces and the scores: a screen of many colours.
    assert int(colours) >= 6, "the screenshot holds %s colours: not a game under way" % colours
    # The game's own export of a recorded game, cut while it is played: the
    # recording beside the picture has keys and no end.
    cut = picture.with_suffix(".vxr").read_text().splitlines()
    assert cut[0] == "VIRXANEL recording 1" and "end" not in cut and sum(l.startswith("key ") for l in cut) > 20


def test_installed_beside_its_desktop_entry_recorded_and_uninstalled(build, metainfo, tmp_path):
    root = tmp_path / "root"
    record = tmp_path / "installed_files.txt"
    before = tmp_path / "folders_before.txt"
    script = REPO / "scripts" / "install_record.sh"
    assert run(["bash", script, "before", root / "usr", before]).returncode == 0
    # The component's own manifest: another test may install the build at
    # the same time, into install_manifest.txt.
    done = run(["cmake", "--install", build, "--prefix", "/usr", "--component", "game"],
               env={"DESTDIR": str(root), "PATH": "/usr/bin:/bin"})
    assert done.returncode == 0, done.stdout + done.stderr
    installed = root / "usr" / "share" / "metainfo" / METAINFO
    assert installed.read_bytes() == metainfo.read_bytes(), "no metainfo at %s, or not the one built" % installed
    # The tree as a software centre reads it: the desktop entry the metainfo
    # launches and its icon are found beside it.
    validated("validate-tree", root)

    done = run(["bash", script, "add", build / "install_manifest_game.txt", root, record, before])
    assert done.returncode == 0, done.stderr
    lines = record.read_text().splitlines()
    assert str(installed) in lines and str(installed.parent) + "/" in lines, \
        "the record lacks the metainfo or its folder:\n" + "\n".join(lines)
    done = run(["bash", script, "remove", record])
    assert done.returncode == 0, done.stdout + done.stderr
    assert not installed.parent.exists(), "uninstall left %s" % installed.parent
    assert not (root / "usr" / "share").exists(), "uninstall left files: %s" % list(root.rglob("*"))


CHANGELOG = """virxanel (2.0.0-1) unstable; urgency=high

  * Rows & junk: fewer <rows>; more [junk],
    told on two lines.
  * One more.

 -- VIRXANEL developers <virxanel@example.org>  Fri, 5 Mar 2027 09:00:00 +0000

virxanel (1.9.1-3) unstable; urgency=low

  * The first.

 -- VIRXANEL developers <virxanel@example.org>  Tue, 22 Dec 2026 07:00:00 +0000
"""
RELEASES = """<releases>
    <release version="2.0.0" date="2027-03-05" urgency="high">
      <description>
        <ul>
          <li>Rows &amp; junk: fewer &lt;rows&gt;; more [junk], told on two lines.</li>
          <li>One more.</li>
        </ul>
      </description>
    </release>
    <release version="1.9.1" date="2026-12-22" urgency="low">
      <description>
        <ul>
          <li>The first.</li>
        </ul>
      </description>
    </release>
</releases>
"""
TRAILER = " -- VIRXANEL developers <virxanel@example.org>  Tue, 22 Dec 2026 07:00:00 +0000\n"
TEMPLATE = "<releases>\n@RELEASES@\n</releases>\n"
# A template that appstreamcli finds fault with: a component without a name.
BAD_METAINFO = """<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>org.example.virxanel</id>
  <metadata_license>MIT</metadata_license>
  <summary>Falling blocks</summary>
  <releases>
@RELEASES@
  </releases>
</component>
"""

MAKING = [
    # what, template, changelog, version, the error it must give ("" for none)
    ("the releases, newest first", TEMPLATE, CHANGELOG, "2.0.0", ""),
    ("the newest release not the game's", TEMPLATE, CHANGELOG, "2.1.0",
     "changelog:1: the newest release is 2.0.0, the game's version 2.1.0"),
    ("a line of no changelog", TEMPLATE, CHANGELOG.replace("  * One more.", "One more."), "2.0.0",
     "changelog:5: not a line of a Debian changelog: One more."),
    ("a release without its trailer", TEMPLATE, CHANGELOG[:CHANGELOG.index(" -- ")], "2.0.0",
     "release 2.0.0 has no trailer line"),
    ("a release without items", TEMPLATE, "virxanel (2.0.0-1) unstable; urgency=low\n\n" + TRAILER, "2.0.0",
     "release 2.0.0 tells nothing"),
    ("a month of no calendar", TEMPLATE, CHANGELOG.replace("5 Mar", "5 Mrz"), "2.0.0", "no month named Mrz"),
    ("a metainfo appstreamcli refuses", BAD_METAINFO, CHANGELOG, "2.0.0", "is not valid"),
]


@pytest.mark.parametrize("what,template,changelog,version,error", MAKING, ids=[m[0] for m in MAKING])
def test_making_the_metainfo(tmp_path, what, template, changelog, version, error):
    (tmp_path / "in.xml").write_text(template)
    (tmp_path / "changelog").write_text(changelog)
    out = tmp_path / "out.xml"
    args = ["cmake", "-DTEMPLATE=%s" % (tmp_path / "in.xml"), "-DCHANGELOG=%s" % (tmp_path / "changelog"),
            "-DVERSION=" + version, "-DOUT=%s" % out]
    if template is BAD_METAINFO:
        args.append("-DAPPSTREAMCLI=appstreamcli")
    done = run([*args, "-P", REPO / "packaging" / "metainfo.cmake"])
    said = " ".join(done.stderr.split())
    if not error:
        assert done.returncode == 0, "%s: %s" % (what, done.stderr)
        assert out.read_text() == RELEASES, "%s: made\n%s" % (what, out.read_text())
        return
    assert done.returncode != 0, "%s: made %s" % (what, out.read_text() if out.exists() else "nothing")
    assert error in said, "%s: said %s" % (what, said)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["changelog", "in.xml"], \
        "%s: left %s" % (what, sorted(p.name for p in tmp_path.iterdir()))
