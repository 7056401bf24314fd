"""The tones in a capture of the game's sound, and a check of them against
the tones the game asked for.

The game's synthesizer plays each tone as a band-limited square wave that
starts at phase 0, the high half first, at its exact place; tones of a run
follow one another with no gap. So each tone's crossings of zero lie on a
grid of its own half period: upward ones an even number of half periods
after its start, downward ones an odd number. A tone is found as a run of
crossings on one grid, and its start from that grid (or, after a silence,
from the middle of its first edge), which places it to a small part of a
sample; its length is the distance to the next tone's start, or to the
middle of its last edge before a silence.

Samples are signed 16-bit mono at RATE; pure Python, a few seconds for a
minute of sound."""

import array
import collections

RATE = 48000
TICK_S = 65536 / 1193182

Tone = collections.namedtuple("Tone", "freq_hz start_s length_s followed")
# followed: the next tone starts where this one ends (no silence between)


def read_samples(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 2])
    return samples


def _crossings(s, threshold):
    """(time in samples, upward) of every zero crossing, with hysteresis:
    the wave must pass +-threshold between two crossings."""
    out = []
    side = 0
    n = len(s)
    i = 0
    while i < n:
        v = s[i]
        if v > threshold and side <= 0:
            if side < 0:
                j = i
                while s[j - 1] > 0:
                    j -= 1
                lo, hi = s[j - 1], s[j]
                out.append((j - 1 + (-lo) / (hi - lo), True))
            side = 1
        elif v < -threshold and side >= 0:
            if side > 0:
                j = i
                while s[j - 1] < 0:
                    j -= 1
                hi, lo = s[j - 1], s[j]
                out.append((j - 1 + hi / (hi - lo), False))
            side = -1
        elif -threshold <= v <= threshold and side != 0 and _quiet_from(s, i, threshold):
            side = 0  # silence: the next tone's first edge is no crossing
        i += 1
    return out


def _quiet_from(s, i, threshold, span=200):
    if i + span > len(s):
        return False
    for k in range(i, i + span):
        if s[k] > threshold or s[k] < -threshold:
            return False
    return True


class _Grid:
    """A least-squares line t = a + n h through crossings labelled n."""

    def __init__(self):
        self.k = self.sn = self.st = self.snn = self.snt = 0.0

    def add(self, n, t):
        self.k += 1
        self.sn += n
        self.st += t
        self.snn += n * n
        self.snt += n * t

    def fit(self):
        d = self.k * self.snn - self.sn * self.sn
        h = (self.k * self.snt - self.sn * self.st) / d
        return (self.st - h * self.sn) / self.k, h


def _fit(points):
    g = _Grid()
    for n, t in points:
        g.add(n, t)
    return g.fit()


def _segments(cross, tolerance=0.3):
    """Runs of crossings on one grid: lists of (label, time, upward) with
    upward crossings on even labels."""
    segments = []
    i = 0
    while i + 3 < len(cross):
        t0, up0 = cross[i]
        label = 0 if up0 else 1
        seg = [(label, t0, up0)]
        g = _Grid()
        g.add(label, t0)
        j = i + 1
        while j < len(cross):
            t, up = cross[j]
            prev = seg[-1]
            step = t - prev[1]
            if len(seg) >= 3:
                a, h = g.fit()
                if step > 2.5 * h or abs(t - (a + (prev[0] + 1) * h)) > tolerance:
                    break
            elif len(seg) == 2:
                h = seg[1][1] - seg[0][1]
                if abs(step - h) > max(tolerance, 0.01 * h):
                    break
            label = prev[0] + 1
            seg.append((label, t, up))
            g.add(label, t)
            j += 1
        if len(seg) >= 4:
            segments.append(seg)
            i = j
        else:
            i += 1
    return segments


def _edge_middle(s, frm, to, level, rising):
    """The first point in [frm, to) where |s| passes level upward (rising)
    or the last where it falls through it, interpolated."""
    if rising:
        for k in range(max(frm, 1), to):
            if abs(s[k]) >= level > abs(s[k - 1]):
                a, b = abs(s[k - 1]), abs(s[k])
                return k - 1 + (level - a) / (b - a)
    else:
        for k in range(min(to, len(s) - 1), frm, -1):
            if abs(s[k - 1]) >= level > abs(s[k]):
                a, b = abs(s[k - 1]), abs(s[k])
                return k - 1 + (a - level) / (a - b)
    return None


def measure(samples, rate=RATE):
    """The tones in the samples, in order."""
    s = samples
    peak = max((abs(v) for v in s), default=0)
    if peak < 1000:
        return []
    loud = sorted(abs(v) for v in s[::7] if abs(v) > peak / 4)
    level = loud[len(loud) // 2] if loud else peak  # the flat top of the square
    cross = _crossings(s, level / 4)
    segs = _segments(cross)
    fits = []
    for seg in segs:
        inner = seg[1:-1] if len(seg) > 6 else seg
        a, h = _fit([(n, t) for n, t, _ in inner])
        fits.append((a, h))
    starts, ends, followed = [], [], []
    for i, seg in enumerate(segs):
        a, h = fits[i]
        first_t = seg[0][1]
        prev_last = segs[i - 1][-1][1] if i > 0 else None
        joined = prev_last is not None and first_t - prev_last < 1.5 * (h + fits[i - 1][1]) + 2
        if joined:
            starts.append(_boundary(segs[i - 1], fits[i - 1], seg, fits[i]))
        else:
            start = _edge_middle(s, int(first_t - 2 * h - 64), int(first_t) + 1, level / 2, True)
            starts.append(start if start is not None else a + (seg[0][0] - 1 - (seg[0][0] - 1) % 2) * h)
        if i > 0:
            followed.append(joined)
    followed.append(False)
    for i, seg in enumerate(segs):
        if followed[i]:
            ends.append(starts[i + 1])
        else:
            last_t = seg[-1][1]
            a, h = fits[i]
            end = _edge_middle(s, int(last_t), int(last_t + 2 * h + 64), level / 2, False)
            ends.append(end if end is not None else last_t + h)
    return [Tone(rate / (2 * fits[i][1]), starts[i] / rate, (ends[i] - starts[i]) / rate, followed[i])
            for i in range(len(segs))]


def _boundary(seg_a, fit_a, seg_b, fit_b):
    """Where tone B, right after tone A, starts: the point of B's grid with
    an even label at or just before B's first crossing (B starts high: with
    an upward crossing when A ended low, with none when A ended high). A
    crossing or two of B that the grid of A took in (two tones close in
    frequency) are given back to B first."""
    a_a, h_a = fit_a
    a_b, h_b = fit_b

    def residual(t, up, a, h):
        n = round((t - a) / h)
        if (n % 2 == 0) != up:
            n += 1 if (t - a) / h > n else -1
        return abs(t - (a + n * h))

    first = 0
    while first < len(seg_a) - 4:
        _, t, up = seg_a[len(seg_a) - 1 - first]
        if residual(t, up, a_b, h_b) < min(0.25, residual(t, up, a_a, h_a)):
            first += 1
        else:
            break
    t0, up0 = (seg_a[len(seg_a) - first][1:] if first else seg_b[0][1:])
    n = round((t0 - a_b) / h_b)
    if (n % 2 == 0) != up0:
        n += 1 if (t0 - a_b) / h_b > n else -1
    if n % 2:
        n -= 1
    return a_b + n * h_b


def expected_tones(lines):
    """The tones the game asked for, from lines "FREQ_HZ TICKS START_TICK",
    as (freq_hz, ticks, start_tick); back-to-back tones of one frequency,
    which no capture can tell apart, as one."""
    out = []
    for line in lines:
        words = line.split()
        if not words:
            continue
        freq, ticks, start = float(words[0]), int(words[1]), int(words[2])
        if out and out[-1][0] == freq and out[-1][2] + out[-1][1] == start:
            out[-1] = (freq, out[-1][1] + ticks, out[-1][2])
        else:
            out.append((freq, ticks, start))
    return out


def _joined(heard):
    """Back-to-back tones of one frequency as one, as expected_tones()."""
    out = []
    for tone in heard:
        last = out[-1] if out else None
        if last and last.followed and abs(tone.freq_hz / last.freq_hz - 1) < 0.003:
            out[-1] = Tone(last.freq_hz, last.start_s, last.length_s + tone.length_s, tone.followed)
        else:
            out.append(tone)
    return out


def mismatches(heard, expected, rate=RATE):
    """What in the tones heard differs from the tones expected: the same
    order and frequencies (within 0.5 %), each as long as its ticks within
    1 % or a sample, whichever is larger. An empty list when all is well;
    otherwise the first difference (those after it follow from it)."""
    heard = _joined(heard)
    i = j = 0
    while i < len(expected) and j < len(heard):
        freq, ticks, start = expected[i]
        tone = heard[j]
        want = ticks * TICK_S
        tolerance = max(0.01 * want, 1.0 / rate)
        same_freq = abs(tone.freq_hz / freq - 1) < 0.005
        if same_freq and abs(tone.length_s - want) <= tolerance:
            i, j = i + 1, j + 1
            continue
        # Two tones of one frequency that the output played back to back
        # because the first came late: one sound, as long as both.
        if (same_freq and i + 1 < len(expected) and expected[i + 1][0] == freq
                and abs(tone.length_s - want - expected[i + 1][1] * TICK_S) <= tolerance):
            i, j = i + 2, j + 1
            continue
        after = "after a silence" if j == 0 or not heard[j - 1].followed else "right after the tone before"
        return ["tone %d of %d (%g Hz, %d tick%s, at tick %d): heard %.1f Hz for %.3f ms at %.3f s (%s), "
                "not %.3f ms +- %.3f" % (i + 1, len(expected), freq, ticks, "" if ticks == 1 else "s", start,
                                         tone.freq_hz, tone.length_s * 1000, tone.start_s, after, want * 1000,
                                         tolerance * 1000)]
    out = []
    if i < len(expected):
        out.append("%d tones lost from tone %d of %d on (%g Hz, at tick %d)" % (
            len(expected) - i, i + 1, len(expected), expected[i][0], expected[i][2]))
    if j < len(heard):
        out.append("%d sounds heard after the last tone, from %.3f s on (%.1f Hz)" % (
            len(heard) - j, heard[j].start_s, heard[j].freq_hz))
    return out


def count(heard, expected, rate=RATE):
    """Every expected tone matched with the capture in order, for figures:
    ([(freq_hz, ticks, length_s heard)] of those heard, cut, lost): a tone is
    cut when it is not as long as its ticks within 1 % (or a sample), and
    lost when the capture has nothing of its frequency where it is due."""
    heard = _joined(heard)
    matched, cut, lost = [], 0, 0
    j = 0
    for freq, ticks, _ in expected:
        # The next sound of this frequency, within a few of where it is due.
        k = next((k for k in range(j, min(j + 4, len(heard))) if abs(heard[k].freq_hz / freq - 1) < 0.005), None)
        if k is None:
            lost += 1
            continue
        # A tone cut in two by a hole: its pieces, one after another.
        length = heard[k].length_s
        while k + 1 < len(heard) and abs(heard[k + 1].freq_hz / freq - 1) < 0.005 and \
                heard[k + 1].start_s - (heard[k].start_s + heard[k].length_s) < 0.05 and \
                length < ticks * TICK_S * 0.99:
            k += 1
            length += heard[k].length_s
        want = ticks * TICK_S
        if abs(length - want) > max(0.01 * want, 1.0 / rate):
            cut += 1
        matched.append((freq, ticks, length))
        j = k + 1
    return matched, cut, lost
