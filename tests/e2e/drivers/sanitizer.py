"""The sanitizers of the test build, as the end-to-end tests meet them: the
leak checker told to leave alone what a system library keeps until the end,
and a sanitizer's report found in what a program said."""

import pathlib


def leaks_ignored(folder, *libraries):
    """LSAN_OPTIONS for a program whose leak checker looks at the game's
    memory, not at the blocks that `libraries` (file names such as
    "libdbus-1.so") keep: their suppressions go to a file in `folder`, and
    none of them is told on standard error."""
    path = pathlib.Path(folder) / "lsan.supp"
    path.write_text("".join("leak:%s\n" % library for library in libraries))
    return "suppressions=%s:print_suppressions=0" % path


# What the sanitizers print when they find a fault.
SANITIZER_MARKS = ("Sanitizer", "runtime error")


def sanitizer_report(text):
    """The first line of a sanitizer's report in `text`, or None."""
    return next((line for line in text.splitlines() if any(mark in line for mark in SANITIZER_MARKS)), None)
