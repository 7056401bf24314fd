"""scripts/deps.sh on a made-up machine: a PATH of our own whose dpkg-query
answers from a list, whose id says root or not, whose apt-get only writes
down how it was called, and whose locale tools answer from a list and write
down what they were asked to make. Nothing is installed for real. (The
build folder is not used.)"""

import os
import shutil
import subprocess

import pytest

from conftest import REPO

DEPS = REPO / "scripts" / "deps.sh"
BASH = shutil.which("bash")
BUILD_SET = "cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev libgif-dev libpng-dev"
TEST_SET = ("libgtest-dev tmux groff-base man-db bsdextrautils dpkg-dev file lintian desktop-file-utils locales "
            "python3 python3-pytest python3-pytest-xdist python3-pytest-timeout appstream pulseaudio pulseaudio-utils")
MAKE_DE = "localedef -i de_DE -c -f UTF-8 de_DE.UTF-8"

STUBS = {
    "id": 'echo "${{FAKE_UID:-1000}}"\n',
    "apt-get": 'echo "$*" >>"{work}/apt.log"\n',
    # dpkg-query -W -f=FORMAT PACKAGE: installed when PACKAGE is in installed.txt.
    "dpkg-query": 'pkg="${{!#}}"\n'
                  'if grep -qx -- "$pkg" "{work}/installed.txt" 2>/dev/null; then printf \'install ok installed\';'
                  ' else exit 1; fi\n',
    # locale -a: the locales in locales.txt.
    "locale": 'cat "{work}/locales.txt" 2>/dev/null || :\n',
    # Writes down how it was called; makes the locale (as locale -a names it)
    # unless localedef.fails is there, and exits 1 as for a warning either way.
    "localedef": 'echo "$*" >>"{work}/localedef.log"\n'
                 '[ -e "{work}/localedef.fails" ] || echo "${{!#}}" | sed \'s/UTF-8$/utf8/\' >>"{work}/locales.txt"\n'
                 'exit 1\n',
}


class Machine:
    """The made-up machine in `work`: bin/ has every tool, nodpkg/ only
    grep, id and apt-get (another distribution)."""

    def __init__(self, work):
        self.work = work
        self.bin = work / "bin"
        self.nodpkg = work / "nodpkg"
        self.bin.mkdir()
        self.nodpkg.mkdir()
        for name, body in STUBS.items():
            stub = self.bin / name
            stub.write_text("#!%s\n%s" % (BASH, body.format(work=work)))
            stub.chmod(0o755)
        for name in ("grep", "cat", "sed"):
            (self.bin / name).symlink_to(shutil.which(name))
        for name in ("grep", "id", "apt-get"):
            (self.nodpkg / name).symlink_to(self.bin / name)

    def installed(self, *packages):
        (self.work / "installed.txt").write_text("".join(p + "\n" for p in packages))

    def locales(self, *names):
        (self.work / "locales.txt").write_text("".join(n + "\n" for n in names))

    def log(self, name):
        """What the stub `name` wrote down, or None when it never ran."""
        path = self.work / ("%s.log" % name)
        return path.read_text() if path.exists() else None

    def deps(self, uid, args, path=None):
        """deps.sh with `args` as user `uid`: its status and what it said."""
        for name in ("apt", "localedef"):
            (self.work / ("%s.log" % name)).unlink(missing_ok=True)
        done = subprocess.run([BASH, str(DEPS), *args.split()], capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, PATH=str(path or self.bin), FAKE_UID=str(uid)))
        return done.returncode, (done.stdout + done.stderr).rstrip("\n")


@pytest.fixture
def machine(tmp_path):
    return Machine(tmp_path)


@pytest.mark.parametrize("args", ["build", "--check build package", "build test window-test font web"])
def test_without_dpkg_query_it_cannot_check(machine, args):
    # Another distribution: it says so and lets the build go on, in every
    # mode and for every set.
    status, said = machine.deps(0, args, path=machine.nodpkg)
    assert status == 0, "without dpkg-query, deps.sh %s ended with %d: %s" % (args, status, said)
    assert "cannot check" in said, "without dpkg-query, deps.sh %s did not say it cannot check: %s" % (args, said)
    assert machine.log("apt") is None, "without dpkg-query, deps.sh %s ran apt-get: %s" % (args, machine.log("apt"))


NOTHING_INSTALLED = [
    # uid, arguments, status, the line it prints (or, with apt=True, the
    # apt-get call it makes)
    (1000, "", 1, "  sudo apt-get install " + BUILD_SET, False),
    (1000, "build", 1, "  sudo apt-get install " + BUILD_SET, False),
    (0, "--check build", 1, "  sudo apt-get install " + BUILD_SET, False),
    (0, "--check build package", 1, "  sudo apt-get install %s dpkg-dev file appstream" % BUILD_SET, False),
    (0, "--check window-test", 1, "  sudo apt-get install xvfb xdotool x11-apps imagemagick python3", False),
    (0, "--check font", 1, "  sudo apt-get install console-setup-linux psf-unifont", False),
    (0, "--check web", 1, "  sudo apt-get install emscripten node-acorn nodejs librsvg2-bin chromium chromium-driver "
                          "python3-selenium", False),
    (0, "--check build --extra clang", 1, "  sudo apt-get install %s clang" % BUILD_SET, False),
    (0, "build", 0, "-qq -o DPkg::Lock::Timeout=600 install -y --no-install-recommends " + BUILD_SET, True),
]


@pytest.mark.parametrize("uid,args,status,want,apt", NOTHING_INSTALLED,
                         ids=["uid %d: %s" % (case[0], case[1] or "(no set)") for case in NOTHING_INSTALLED])
def test_nothing_installed(machine, uid, args, status, want, apt):
    machine.installed()
    got, said = machine.deps(uid, args)
    assert got == status, "deps.sh %s as uid %d ended with %d, not %d: %s" % (args, uid, got, status, said)
    if apt:
        assert machine.log("apt") is not None, "deps.sh %s as root did not run apt-get: %s" % (args, said)
        assert want in machine.log("apt").splitlines(), "deps.sh %s as root ran apt-get otherwise than with %s: %s" % (
            args, want, machine.log("apt"))
    else:
        assert machine.log("apt") is None, "deps.sh %s as uid %d ran apt-get: %s" % (args, uid, machine.log("apt"))
        assert want in said.split("\n"), "deps.sh %s as uid %d did not print %r: %s" % (args, uid, want, said)


def test_only_what_is_missing_is_named(machine):
    # Each package once even when two sets share it.
    machine.installed(*BUILD_SET.split(), "dpkg-dev")
    status, said = machine.deps(1000, "build package test")
    assert status == 1, "with the test tools missing, deps.sh ended with %d" % status
    want = ("  sudo apt-get install file appstream libgtest-dev tmux groff-base man-db bsdextrautils lintian "
            "desktop-file-utils locales python3 python3-pytest python3-pytest-xdist python3-pytest-timeout "
            "pulseaudio pulseaudio-utils")
    assert want in said.split("\n"), "deps.sh did not name exactly the missing packages once each: %s" % said
    # All present, it says nothing and succeeds.
    machine.installed(*BUILD_SET.split())
    status, said = machine.deps(0, "build")
    assert (status, said, machine.log("apt")) == (0, "", None), \
        "with everything installed, deps.sh build ended with %d, said %r or ran apt-get" % (status, said)


@pytest.mark.parametrize("uid,args", [(1000, "test"), (0, "--check test")],
                         ids=["uid 1000: test", "uid 0: --check test"])
def test_a_missing_locale_is_named(machine, uid, args):
    machine.installed(*BUILD_SET.split(), *TEST_SET.split())
    machine.locales("C", "C.utf8", "POSIX", "fr_FR.utf8")
    status, said = machine.deps(uid, args)
    assert status == 1 and "  sudo " + MAKE_DE in said.split("\n"), \
        "without the locale, deps.sh %s as uid %d gave %d: %s" % (args, uid, status, said)
    assert machine.log("localedef") is None, "deps.sh %s made a locale: %s" % (args, machine.log("localedef"))


def test_a_missing_locale_is_made_as_root(machine):
    machine.installed(*BUILD_SET.split(), *TEST_SET.split())
    machine.locales("C", "C.utf8", "POSIX", "fr_FR.utf8")
    status, said = machine.deps(0, "build test")
    assert status == 0, "as root, deps.sh build test did not make the locale: %d: %s" % (status, said)
    made = machine.log("localedef")
    assert made is not None and MAKE_DE[len("localedef "):] in made.splitlines(), \
        "deps.sh ran localedef otherwise than as %s: %s" % (MAKE_DE, made)
    assert machine.log("apt") is None, "with every package there, deps.sh ran apt-get: %s" % machine.log("apt")
    # Once it is there, it is left alone.
    status, said = machine.deps(0, "test")
    assert (status, said, machine.log("localedef")) == (0, "", None), \
        "with the locale there, deps.sh test ended with %d, said %r or made it again" % (status, said)


def test_a_locale_that_is_not_made_is_an_error(machine):
    machine.installed(*BUILD_SET.split(), *TEST_SET.split())
    machine.locales("C", "POSIX")
    (machine.work / "localedef.fails").touch()
    status, said = machine.deps(0, "test")
    assert status == 2 and "could not generate the locale de_DE.UTF-8" in said, \
        "a locale that localedef did not make gave status %d: %s" % (status, said)


def test_an_unknown_set_is_an_error(machine):
    # Never an empty list.
    status, said = machine.deps(0, "build nosuchset")
    assert status == 2 and "no package set named nosuchset" in said, "an unknown set gave status %d: %s" % (
        status, said)
