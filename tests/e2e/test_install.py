"""Installing the game: what `cmake --install` lays out under a DESTDIR, the
manual page it carries, uninstalling from the record, the hardening of the
program, and the Debian package, which lintian must pass."""

import gzip
import os
import re
import shutil
import subprocess

import pytest

from conftest import REPO
from drivers.tmux import flowing

RECORD_SCRIPT = REPO / "scripts" / "install_record.sh"
MANUAL = REPO / "doc" / "virxanel.6"
# What man renders the page with.
MAN_ENV = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")


def sh(*words, **options):
    """A command run to its end, its output as text."""
    return subprocess.run([str(word) for word in words], capture_output=True, text=True, timeout=120, **options)


def record(*args):
    done = sh("bash", RECORD_SCRIPT, *args)
    assert done.returncode == 0, "install_record.sh %s failed: %s" % (args[0], done.stderr)
    return done


@pytest.fixture(scope="module")
def built(build):
    """The build folder, once it holds the game and its compressed manual page."""
    assert os.access(build / "virxanel", os.X_OK), "no game built in %s (build the virxanel target first)" % build
    assert (build / "virxanel.6.gz").is_file(), "no compressed manual page in %s (build virxanel_docs)" % build
    return build


@pytest.fixture(scope="module")
def version(built):
    found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", (built / "CMakeCache.txt").read_text(), re.M)
    assert found, "no project version in %s/CMakeCache.txt" % built
    return found.group(1)


def install(built, root):
    """cmake --install of the build under the DESTDIR `root`, with prefix /usr."""
    done = sh("cmake", "--install", built, "--prefix", "/usr", env=dict(os.environ, DESTDIR=str(root)))
    assert done.returncode == 0, "cmake --install failed: %s%s" % (done.stdout, done.stderr)


def seven_files(root):
    """The files an install lays out under `root`, and nothing else: no
    tests, no libraries, no headers. (test_appstream.py checks the
    metainfo.)"""
    return sorted(str(root / path) for path in (
        "usr/games/virxanel", "usr/share/doc/virxanel/changelog.Debian.gz", "usr/share/doc/virxanel/copyright",
        "usr/share/man/man6/virxanel.6.gz", "usr/share/applications/virxanel.desktop",
        "usr/share/icons/hicolor/scalable/apps/virxanel.svg", "usr/share/metainfo/org.example.virxanel.metainfo.xml"))


def files_under(root):
    return sorted(os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names)


@pytest.fixture(scope="module")
def root(built, tmp_path_factory):
    """An install under a DESTDIR, as a distribution makes it with prefix
    /usr, into a tree where usr/games stood before."""
    work = tmp_path_factory.mktemp("installed")
    tree = work / "root"
    (tree / "usr" / "games").mkdir(parents=True)
    install(built, tree)
    return tree


HARDENING = [
    # readelf's arguments, what its report must hold, what is missing otherwise
    pytest.param(["-d"], r"BIND_NOW", "the program is not linked with -z now", id="bind now"),
    pytest.param(["-d"], r"Flags:.*PIE", "the program is not a position-independent executable", id="PIE"),
    pytest.param(["-lW"], r"GNU_RELRO", "the program has no RELRO segment", id="RELRO"),
    pytest.param(["-sW", "--dyn-syms"], r"__stack_chk_fail", "the program has no stack protector",
                 id="stack protector"),
]


@pytest.mark.parametrize("args,mark,missing", HARDENING)
def test_every_build_is_hardened(built, args, mark, missing):
    report = sh("readelf", *args, built / "virxanel").stdout
    assert re.search(mark, report), missing


def test_one_version_everywhere(version):
    # The project's, the manual page's and the changelog's.
    assert re.search(r'^\.TH VIRXANEL 6 [^ ]* "virxanel %s"' % re.escape(version), MANUAL.read_text(), re.M), \
        "the manual page does not carry version %s" % version
    first = (REPO / "packaging" / "changelog").read_text().split("\n")[0]
    assert re.match(r"virxanel \(%s-[0-9]*\) " % re.escape(version), first), \
        "the changelog does not begin with version %s: %s" % (version, first)


def test_the_folders_before_an_install_into_a_new_folder(tmp_path):
    # Into a folder that is not there yet, the list holds only what stands above it.
    listed = tmp_path / "fresh_before.txt"
    record("before", tmp_path / "fresh" / "usr", listed)
    lines = listed.read_text().splitlines()
    fresh = str(tmp_path / "fresh")
    assert str(tmp_path) in lines and not any(line == fresh or line.startswith(fresh + "/") for line in lines), \
        "the folders before a fresh install: %s" % lines


def test_the_installed_files(built, root):
    program = root / "usr/games/virxanel"
    page = root / "usr/share/man/man6/virxanel.6.gz"
    docs = root / "usr/share/doc/virxanel"
    assert program.is_file() and os.access(program, os.X_OK), "no executable at usr/games/virxanel"
    assert program.read_bytes() == (built / "virxanel").read_bytes(), "the installed program is not the one built"
    assert sh("gzip", "-t", page).returncode == 0, "the manual page is not a sound gzip file"
    assert gzip.decompress(page.read_bytes()) == MANUAL.read_bytes(), "the installed page is not doc/virxanel.6"
    assert (docs / "copyright").read_bytes() == (REPO / "packaging" / "copyright").read_bytes(), \
        "the installed copyright is not packaging/copyright"
    assert gzip.decompress((docs / "changelog.Debian.gz").read_bytes()) == \
        (REPO / "packaging" / "changelog").read_bytes(), "the installed changelog is not packaging/changelog"
    assert files_under(root) == seven_files(root), "installed files differ from the seven expected:\n%s" % "\n".join(
        files_under(root))


def test_the_desktop_entry(root):
    # The desktop's menu entry starts the window, and the icon it names is there.
    entry = root / "usr/share/applications/virxanel.desktop"
    icon = root / "usr/share/icons/hicolor/scalable/apps/virxanel.svg"
    assert shutil.which("desktop-file-validate"), "desktop-file-validate is not installed (make test installs it)"
    done = sh("desktop-file-validate", entry)
    assert done.returncode == 0 and done.stdout + done.stderr == "", \
        "the desktop entry is not valid: %s%s" % (done.stdout, done.stderr)
    lines = entry.read_text().splitlines()
    # Started from the menu, the scores go to the player's data, not to
    # whatever folder the launcher starts it in.
    assert "Exec=virxanel --window --data-home" in lines, \
        "the desktop entry does not start the window keeping the scores among the player's data"
    assert "Terminal=false" in lines, "the desktop entry asks for a terminal"
    assert "Icon=virxanel" in lines, "the desktop entry names another icon"
    assert icon.exists() and "<svg " in icon.read_text(), "no SVG icon at %s" % icon


SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "OPTIONS SCREEN", "SCORING", "FILES",
            "ENVIRONMENT", "EXIT STATUS"]
FACTS = ["HIGHSCOR", "PLAY AGAIN (Y/N)", "Skill level (1-7)", "Number of initial junk rows (0-10)",
         "Erase screen after each level (Y/N)", "SDL_AUDIODRIVER", "TERM", "escape-time", "80 columns and 24 rows",
         "--help", "virxanel {version}", "--record file", "--replay file", "--window", "720\u00d7400", "Alt+Enter",
         "WAYLAND_DISPLAY", "NO_COLOR", "COLORTERM", "truecolor", "--mute", "--data-home", "XDG_DATA_HOME",
         "~/.local/share/virxanel/HIGHSCOR", "d-pad left, left stick left", "B (the east button)", "Start Enter",
         "Back Escape", "--aspect shape", "VIRXANEL: the recorded game has ended; press any key to leave"]


def test_the_manual_page(root, version):
    page = root / "usr/share/man/man6/virxanel.6.gz"
    # Found by man in section 6, rendered without warnings.
    found = sh("man", "-M", root / "usr/share/man", "-w", "6", "virxanel", env=MAN_ENV)
    found_text = (found.stdout + found.stderr).strip()
    assert found.returncode == 0, "man does not find the page: %s" % found_text
    assert found_text == str(page), "man found %s instead of %s" % (found_text, page)
    warnings = sh("man", "--warnings", "-l", page, env=MAN_ENV).stderr
    assert warnings == "", "man reports warnings:\n" + warnings
    warnings = sh("groff", "-man", "-ww", "-z", MANUAL, env=MAN_ENV)
    assert warnings.stdout + warnings.stderr == "", "groff reports warnings:\n" + warnings.stdout + warnings.stderr
    # The NAME line must parse for whatis/apropos.
    whatis = sh("lexgrog", page, env=MAN_ENV)
    whatis_line = whatis.stdout + whatis.stderr
    assert whatis.returncode == 0, "lexgrog cannot parse the NAME section: %s" % whatis_line
    assert '"virxanel - ' in whatis_line, "unexpected NAME line: %s" % whatis_line

    rendered = subprocess.run("man -l %s 2>/dev/null | col -b" % page, shell=True, capture_output=True,
                              text=True, env=MAN_ENV, timeout=60).stdout
    long = [line for line in rendered.splitlines() if len(line) > 80]
    assert not long, "rendered lines wider than 80 columns:\n" + "\n".join(long)
    # Every section a player looks for, and the facts they come for.
    lines = rendered.splitlines()
    missing = [heading for heading in SECTIONS if heading not in lines]
    assert not missing, "the page has no sections %s" % missing
    missing = [fact for fact in (fact.format(version=version) for fact in FACTS) if fact not in flowing(rendered)]
    assert not missing, "the page never mentions: %s" % missing


RUNS = [
    # the arguments, the exit status, what it says on standard output or error
    pytest.param(["--help"], 0, "See man 6 virxanel.", id="help"),
    pytest.param(["--version"], 0, "virxanel 1.1.0", id="version"),
    pytest.param(["extra", "words"], 2, "virxanel: unknown argument 'extra' (see virxanel --help)", id="extra words"),
    pytest.param([], 1, "needs a terminal", id="no terminal"),
]


@pytest.mark.parametrize("args,status,text", RUNS)
def test_the_installed_program_runs(root, run_dir, args, status, text):
    # Run from another folder, it behaves as the page says on its ways out
    # that need no player.
    done = subprocess.run([str(root / "usr/games/virxanel"), *args], cwd=run_dir, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == status, "virxanel %s ended with %d, not %d" % (args, done.returncode, status)
    assert text in done.stdout or text in done.stderr, "virxanel %s did not say %r: %s%s" % (
        args, text, done.stdout, done.stderr)
    assert os.listdir(run_dir) == [], "virxanel %s wrote files: %s" % (args, os.listdir(run_dir))


def test_uninstall_from_the_record(built, tmp_path):
    tree = tmp_path / "root"
    (tree / "usr" / "games").mkdir(parents=True)  # a folder that was there before
    before = tmp_path / "folders_before.txt"
    record("before", tree / "usr", before)
    install(built, tree)
    installed = tmp_path / "installed_files.txt"
    record("add", built / "install_manifest.txt", tree, installed, before)
    lines = installed.read_text().splitlines()
    outside = [line for line in lines if not line.startswith(str(tree) + "/")]
    assert not outside, "record lines outside the DESTDIR: %s" % outside
    assert sorted(line for line in lines if not line.endswith("/")) == seven_files(tree), \
        "the record lists other files: %s" % lines
    # The folders it made: all those above its files but usr/games, which stood there.
    docs = tree / "usr/share/doc/virxanel"
    made = sorted("%s/" % (tree / folder) for folder in (
        "usr/share", "usr/share/man", "usr/share/man/man6", "usr/share/doc", "usr/share/doc/virxanel",
        "usr/share/applications", "usr/share/icons", "usr/share/icons/hicolor", "usr/share/icons/hicolor/scalable",
        "usr/share/icons/hicolor/scalable/apps", "usr/share/metainfo"))
    assert sorted(line for line in lines if line.endswith("/")) == made, "the record lists other folders: %s" % [
        line for line in lines if line.endswith("/")]

    # A second install into the same place must not duplicate the record.
    install(built, tree)
    record("add", built / "install_manifest.txt", tree, installed)
    lines = installed.read_text().splitlines()
    assert len(lines) == 18, "reinstalling duplicated the record: %s" % lines

    # Neighbours that the install did not write stay where they are.
    neighbours = [tree / "usr/games/othergame", tree / "usr/share/man/man6/othergame.6",
                  tree / "usr/share/doc/othergame/copyright"]
    for neighbour in neighbours:
        neighbour.parent.mkdir(parents=True, exist_ok=True)
        neighbour.write_text("other\n")
    env = {key: value for key, value in os.environ.items() if key != "DESTDIR"}
    done = sh("bash", RECORD_SCRIPT, "remove", installed, env=env)
    assert done.returncode == 0, "uninstall failed: %s%s" % (done.stdout, done.stderr)
    assert not (tree / "usr/games/virxanel").exists(), "uninstall left usr/games/virxanel"
    assert not (tree / "usr/share/man/man6/virxanel.6.gz").exists(), "uninstall left the manual page"
    assert not docs.exists() or files_under(docs) == [], "uninstall left %s" % files_under(docs)
    assert all(neighbour.is_file() for neighbour in neighbours), "uninstall removed files it did not install"
    assert (tree / "usr/games").is_dir(), "uninstall removed a directory"
    # The folders it made go when they are empty; those that hold others' files stay.
    assert not docs.exists(), "uninstall left the empty folder %s" % docs
    assert not (tree / "usr/share/applications").exists(), "uninstall left the empty folder usr/share/applications"
    assert not (tree / "usr/share/icons").exists(), "uninstall left the empty folders of the icon"
    assert not (tree / "usr/share/metainfo").exists(), "uninstall left the empty folder usr/share/metainfo"
    assert (tree / "usr/share/man/man6").is_dir() and (tree / "usr/share/doc/othergame").is_dir(), \
        "uninstall removed a folder that holds another's files"
    assert not installed.exists(), "the record outlived the uninstall"

    done = sh("bash", RECORD_SCRIPT, "remove", installed)
    assert done.returncode != 0 and "nothing to uninstall" in done.stderr, \
        "a second uninstall did not say there is nothing to uninstall (status %d)" % done.returncode


PACKAGED = ["./usr/games/virxanel", "./usr/share/applications/virxanel.desktop",
            "./usr/share/doc/virxanel/changelog.Debian.gz", "./usr/share/doc/virxanel/copyright",
            "./usr/share/icons/hicolor/scalable/apps/virxanel.svg", "./usr/share/man/man6/virxanel.6.gz",
            "./usr/share/metainfo/org.example.virxanel.metainfo.xml"]


def test_the_debian_package(built, version, tmp_path):
    done = sh("cpack", "-G", "DEB", "--config", built / "CPackConfig.cmake", "-B", tmp_path / "pkg")
    assert done.returncode == 0, "cpack failed: %s%s" % (done.stdout, done.stderr)
    debs = sorted((tmp_path / "pkg").glob("virxanel_*.deb"))
    assert len(debs) == 1, "cpack made no single virxanel_*.deb: %s" % debs
    deb = debs[0]
    listing = sh("dpkg-deb", "-c", deb).stdout.splitlines()
    files = sorted(line.split()[5] for line in listing if not line.startswith("d"))
    assert files == PACKAGED, "the package holds other files:\n%s" % "\n".join(files)

    def field(name):
        return sh("dpkg-deb", "-f", deb, name).stdout.strip()
    assert field("Package") == "virxanel", "package name %s" % field("Package")
    assert field("Section") == "games", "package section %s" % field("Section")
    assert field("Version") == version + "-1", "package version %s, not %s-1" % (field("Version"), version)
    depends = field("Depends")
    missing = [lib for lib in ("libncursesw6", "libsdl2-2.0-0", "libgif7", "libpng16-16", "libc6")
               if lib not in depends]
    assert not missing, "the package does not depend on %s: %s" % (missing, depends)
    unpacked = tmp_path / "unpacked"
    assert sh("dpkg-deb", "-x", deb, unpacked).returncode == 0, "dpkg-deb -x failed"
    packaged = unpacked / "usr/games/virxanel"
    assert os.access(packaged, os.X_OK), "the packaged program is not executable"
    sections = [line for line in sh("readelf", "-SW", packaged).stdout.splitlines()
                if re.search(r"\.(symtab|debug_info|comment) ", line)]
    assert not sections, "the packaged program is not stripped:\n" + "\n".join(sections)

    # Debian's own checker, at its most demanding: no error and no warning.
    assert shutil.which("lintian"), "lintian is not installed (make test installs it)"
    done = sh("lintian", "--pedantic", "--info", "--fail-on", "error,warning", deb)
    assert done.returncode == 0, "lintian finds fault with the package:\n%s%s" % (done.stdout, done.stderr)
