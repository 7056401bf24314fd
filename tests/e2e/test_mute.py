"""--mute: the title's run of tones reaches the sound output without it, and
with it no sound output is even opened, the game going as it goes with
sound. The output is SDL's disk driver, which writes what it plays to a file
(and makes no file when no output is opened)."""

# xdist: -n 2 --dist loadgroup

import pytest

import steps


def sounded(path):
    """Whether the raw sound holds anything but silence (16-bit samples:
    silence is 0)."""
    return path.exists() and any(path.read_bytes())


@pytest.mark.parametrize("args,opened", [([], True), (["--mute"], False)], ids=["sound", "--mute"])
def test_the_title_sounds_unless_muted(program, run_dir, tmp_path, terminal, args, opened):
    tones = tmp_path / "tones.raw"
    pane = terminal.run([program, *args], cwd=run_dir, stderr="err.txt", env={
        "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(tones), "SDL_DISKAUDIODELAY": "5"})
    # The title falls to its tones; then a game given up at once.
    steps.into_play(pane)
    pane.keys("Escape")
    pane.wait_for("PLAY AGAIN (Y/N)", 30)
    pane.keys("n")
    status = pane.wait_exit()
    said = (run_dir / "err.txt").read_text()
    assert status == 0 and said == "", "%s: exit status %d: %s" % (args, status, said)
    if opened:
        assert sounded(tones), "without --mute the title sounded nothing"
    else:
        assert not tones.exists(), "with --mute a sound output was opened"
