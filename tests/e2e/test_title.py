"""The opening of the real program in an 80x25 pane: the title's letters
and cross, the credit, the instructions page, and the Enter that leaves the
page answering the skill level on the options screen."""

# The finished letters on rows 10..14 ('#' a block), the cross left out.
LETTERS = [
    ".....##......##.######.######..............######.##......##.######.##..........",
    ".....##......##...####.##..##..............##..##.######..##.####...##..........",
    ".....####..####...####.####................######.####..####.######.##..........",
    ".......######.....####.######..............##..##.##..######.##.....##..........",
    ".........##.....######.##..##..............##..##.##......##.######.########....",
]
# Columns 32..41 of the same rows, where the cross stands.
CROSS = [
    "##......##",
    "..##..##..",
    "....##....",
    "..##..##..",
    "##......##",
]


def blocks(screen, number):
    """Row `number` of the screen with blocks as '#' and anything else as '.'."""
    line = screen.split("\n")[number - 1].ljust(80)[:80]
    return "".join("#" if cell == "\u2592" else "." for cell in line)


def letters(screen):
    return [(lambda line: line[:31] + "." * 10 + line[41:])(blocks(screen, 10 + i)) for i in range(5)]


def cross(screen):
    return [blocks(screen, 10 + i)[31:41] for i in range(5)]


def test_the_title_then_the_instructions_then_the_options(program, run_dir, terminal):
    pane = terminal.run([program], cwd=run_dir)
    # The pieces have fallen into place once the credit shows.
    screen = pane.wait_for("Adapted by", 30)
    for number, (got, want) in enumerate(zip(letters(screen), LETTERS), start=10):
        assert got == want, "letters row %d:\n got  %s\n want %s\n%s" % (number, got, want, screen)
    # The cross follows a second later and stays for three seconds.
    pane.wait_until(lambda s: cross(s) == CROSS, "the cross drawn", 3)

    # The instructions page, then Enter answers the skill level with an
    # empty line: level 1.
    screen = pane.wait_for("Press any Key to Continue", 15)
    assert "Controls" in screen, "the page shows no controls legend:\n" + screen
    pane.keys("Enter")
    screen = pane.wait_for("Skill level (1-7)? 1", 5)
    assert "Number of initial junk rows (0-10)?" in screen, "the junk rows question is not asked:\n" + screen
