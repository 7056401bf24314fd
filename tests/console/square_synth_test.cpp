#include "console/square_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace vx {
namespace {

constexpr int kRate = 48000;
constexpr float kAmplitude = 0.2f;
constexpr double kSamplesPerTick = 65536.0 * kRate / 1193182.0;
constexpr double kLag = SquareSynth::kLatencySamples;

std::vector<double> render(SquareSynth& synth, std::size_t count) {
  std::vector<std::int16_t> raw(count);
  synth.render(raw.data(), count);
  std::vector<double> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = raw[i] / 32767.0;
  return out;
}

// Where y crosses `level` with samples from..to, interpolated between samples.
std::vector<double> crossings(const std::vector<double>& y, double level, double from, double to) {
  std::vector<double> at;
  const auto lo = static_cast<std::size_t>(std::max(0.0, std::ceil(from)));
  const auto hi = static_cast<std::size_t>(std::min(static_cast<double>(y.size() - 1), std::floor(to)));
  for (std::size_t i = lo; i < hi; ++i) {
    const double a = y[i] - level;
    const double b = y[i + 1] - level;
    if ((a < 0) != (b < 0)) at.push_back(static_cast<double>(i) + a / (a - b));
  }
  return at;
}

// The crossing of half the amplitude, either way, nearest to `at`. A wave
// that falls to silence at `at` crosses half its level exactly there, while
// its edges cross either half-level a little before or after their place.
double nearest_half_crossing(const std::vector<double>& y, double at) {
  auto near = crossings(y, 0.5 * kAmplitude, at - kLag, at + kLag);
  const auto low = crossings(y, -0.5 * kAmplitude, at - kLag, at + kLag);
  near.insert(near.end(), low.begin(), low.end());
  if (near.empty()) return std::numeric_limits<double>::infinity();
  return *std::min_element(near.begin(), near.end(),
                           [at](double a, double b) { return std::abs(a - at) < std::abs(b - at); });
}

struct QueuedTone {
  double freq_hz;
  std::int64_t ticks;
};

// Renders the tones queued at once and checks each one's frequency, that it
// starts high at phase 0 exactly at its place (the previous ones' total
// length), and that the run ends in silence at its exact total length.
void check_sequence(const std::vector<QueuedTone>& tones, int rate = kRate) {
  SquareSynth synth(rate, kAmplitude);
  const double samples_per_tick = 65536.0 * rate / 1193182.0;
  std::int64_t total_ticks = 0;
  for (const auto& t : tones) {
    synth.queue(t.freq_hz, t.ticks);
    total_ticks += t.ticks;
  }
  const double end = kLag + static_cast<double>(total_ticks) * samples_per_tick;
  const auto y = render(synth, static_cast<std::size_t>(end + 3 * kLag));

  std::int64_t before = 0;
  for (const auto& t : tones) {
    SCOPED_TRACE(testing::Message() << t.freq_hz << " Hz for " << t.ticks << " ticks");
    const double start = kLag + static_cast<double>(before) * samples_per_tick;
    const double stop = start + static_cast<double>(t.ticks) * samples_per_tick;
    before += t.ticks;
    const double half = rate / (2.0 * t.freq_hz);
    const auto edges = crossings(y, 0.0, start + 0.25 * half, stop - 0.25 * half);
    ASSERT_GE(edges.size(), 3u);
    const double measured_half = (edges.back() - edges.front()) / static_cast<double>(edges.size() - 1);
    EXPECT_NEAR(rate / (2.0 * measured_half), t.freq_hz, t.freq_hz * 1e-4);
    // Phase 0: high for the first half period, first fall one half period in.
    EXPECT_GT(y[static_cast<std::size_t>(start + 0.5 * half)], 0.5 * kAmplitude);
    EXPECT_NEAR(edges.front(), start + half, 0.05);
    // One edge for every half period that ends inside the window.
    std::size_t expected = 0;
    while (static_cast<double>(expected + 1) * half < stop - start - 0.25 * half) ++expected;
    EXPECT_EQ(edges.size(), expected);
  }
  EXPECT_NEAR(nearest_half_crossing(y, end), end, 0.05);
  for (auto i = static_cast<std::size_t>(end + kLag + 1); i < y.size(); ++i) ASSERT_EQ(y[i], 0.0) << i;
  EXPECT_TRUE(synth.idle());
}

TEST(SquareSynth, TonesHaveTheirFrequencyPhaseAndLength) {
  const std::vector<std::vector<QueuedTone>> sequences = {
      {{1000, 1}, {800, 1}, {600, 1}, {400, 1}},  // the landing sound
      {{37, 3}, {10500, 1}, {2000, 2}, {37, 1}},  // the range the game uses
      {{440, 5}, {440, 1}, {523.25, 2}},          // the same tone again restarts at phase 0
  };
  for (const auto& s : sequences) check_sequence(s);
  check_sequence(sequences[0], 44100);  // the rate the audio device may give instead
  check_sequence(sequences[0], 22050);
}

TEST(SquareSynth, BackToBackTonesKeepTheExactTotalLength) {
  // 600 tones of 1, 2 and 3 ticks: a tone rounded to whole samples would
  // drift by about a hundred samples over the run.
  std::vector<QueuedTone> tones;
  const double freqs[] = {440.0, 523.25, 659.26, 97.0, 3100.0};
  for (int i = 0; i < 600; ++i) tones.push_back({freqs[i % 5], 1 + i % 3});

  SquareSynth all_at_once(kRate, kAmplitude);
  std::int64_t total_ticks = 0;
  for (const auto& t : tones) {
    all_at_once.queue(t.freq_hz, t.ticks);
    total_ticks += t.ticks;
  }
  const double end = kLag + static_cast<double>(total_ticks) * kSamplesPerTick;
  const auto length = static_cast<std::size_t>(end + 3 * kLag);
  const auto y = render(all_at_once, length);

  EXPECT_NEAR(nearest_half_crossing(y, end), end, 0.05);
  for (auto i = static_cast<std::size_t>(end + kLag + 1); i < y.size(); ++i) ASSERT_EQ(y[i], 0.0) << i;

  // Queued one by one while the previous tone sounds, in buffers of 512
  // samples as the audio device asks for them: the same samples exactly.
  SquareSynth paced(kRate, kAmplitude);
  std::vector<double> z;
  std::size_t next = 0;
  double next_start = kLag;
  while (z.size() < length) {
    // Queue a tone once its start is less than three buffers away.
    while (next < tones.size() && next_start < static_cast<double>(paced.rendered()) + 3 * 512) {
      paced.queue(tones[next].freq_hz, tones[next].ticks);
      next_start += static_cast<double>(tones[next].ticks) * kSamplesPerTick;
      ++next;
    }
    const auto chunk = render(paced, std::min<std::size_t>(512, length - z.size()));
    z.insert(z.end(), chunk.begin(), chunk.end());
  }
  ASSERT_EQ(z.size(), y.size());
  for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(z[i], y[i]) << "sample " << i;
}

TEST(SquareSynth, SilentWhenIdleAndANewToneStartsAtTheNextSample) {
  SquareSynth synth(kRate, kAmplitude);
  EXPECT_TRUE(synth.idle());
  for (double v : render(synth, 3000)) ASSERT_EQ(v, 0.0);

  synth.queue(1000, 1);
  EXPECT_FALSE(synth.idle());
  // The tone starts kLag samples after the next sample to be rendered.
  const double start = static_cast<double>(synth.rendered()) + kLag;
  auto y = render(synth, static_cast<std::size_t>(kSamplesPerTick + 3 * kLag));
  const auto rise = crossings(y, 0.5 * kAmplitude, 0, kLag + 6);
  ASSERT_EQ(rise.size(), 1u);
  EXPECT_NEAR(rise.front() + 3000, start, 0.05);
  EXPECT_TRUE(synth.idle());
  for (double v : render(synth, 5000)) ASSERT_EQ(v, 0.0);
}

TEST(SquareSynth, TonesAboveHalfTheSampleRateKeepTheirTimeInSilence) {
  SquareSynth synth(kRate, kAmplitude);
  synth.queue(30000, 1);
  synth.queue(24000, 1);
  synth.queue(1000, 1);
  synth.queue(std::numeric_limits<double>::quiet_NaN(), 1);
  synth.queue(500, 1);
  const auto y = render(synth, static_cast<std::size_t>(6 * kSamplesPerTick));
  for (std::size_t i = 0; i < static_cast<std::size_t>(2 * kSamplesPerTick); ++i) ASSERT_EQ(y[i], 0.0) << i;
  const double start_1000 = kLag + 2 * kSamplesPerTick;
  const auto rise = crossings(y, 0.5 * kAmplitude, start_1000 - kLag, start_1000 + 5);
  ASSERT_EQ(rise.size(), 1u);
  EXPECT_NEAR(rise.front(), start_1000, 0.05);
  for (auto i = static_cast<std::size_t>(3 * kSamplesPerTick + 2 * kLag);
       i < static_cast<std::size_t>(4 * kSamplesPerTick); ++i)
    ASSERT_EQ(y[i], 0.0) << i;
  const double start_500 = kLag + 4 * kSamplesPerTick;
  EXPECT_GT(y[static_cast<std::size_t>(start_500 + 10)], 0.5 * kAmplitude);
}

// A run whose first tone is part-way through its time when it is queued, as
// when an output opens late: past the onset it is the same run heard from
// that point on, its later tones exactly where they would have been.
TEST(SquareSynth, ARunQueuedLateIsHeardFromWhereItsScheduleHasGot) {
  const std::vector<QueuedTone> run = {{1000, 3}, {500, 1}, {30000, 1}, {700, 2}};
  const struct {
    const char* what;
    double first_freq_hz;
    std::int64_t first_ticks;
    std::int64_t over_ns;
    bool heard_at_once;  // a tone sounds from the next sample on
  } cases[] = {
      {"on time", 1000, 3, 0, true},
      {"within the high half of the first period", 1000, 3, 208'333, true},
      {"just at its first fall", 1000, 3, 500'000, true},
      {"within the low half", 1000, 3, 625'000, true},
      {"well into the tone", 1000, 3, 40'000'000, true},
      {"a tone in silence, part-way", 30000, 2, 60'000'000, false},
      {"over before it can be heard: in with the next", 1000, 1, 80'000'000, true},
      {"over with the next one too", 1000, 1, 120'000'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<QueuedTone> tones = run;
    tones.front() = {c.first_freq_hz, c.first_ticks};
    std::int64_t total_ticks = 0;
    SquareSynth on_time(kRate, kAmplitude);
    SquareSynth late(kRate, kAmplitude);
    for (std::size_t i = 0; i < tones.size(); ++i) {
      on_time.queue(tones[i].freq_hz, tones[i].ticks);
      late.queue(tones[i].freq_hz, tones[i].ticks, i == 0 ? c.over_ns : 0);
      total_ticks += tones[i].ticks;
    }
    const auto length = static_cast<std::size_t>(kLag + static_cast<double>(total_ticks) * kSamplesPerTick + 3 * kLag);
    const auto y = render(on_time, length);
    const auto z = render(late, length);
    const auto skip = static_cast<std::size_t>(std::llround(static_cast<double>(c.over_ns) * kRate / 1e9));
    // Where the late run is the on-time one moved by `skip`: past the band of
    // its onset, or, for a first tone over before it is heard, past the band
    // of that tone's end.
    for (std::size_t i = static_cast<std::size_t>(2 * kLag); i + skip < length; ++i)
      ASSERT_NEAR(z[i], y[i + skip], 1.5 / 32767.0) << "sample " << i;
    // Silent before its onset, which is a band-limited edge at its place.
    EXPECT_EQ(z[0], 0.0);
    if (c.heard_at_once) {
      EXPECT_NEAR(nearest_half_crossing(z, kLag), kLag, 0.05);
    } else {
      for (std::size_t i = 0; i < static_cast<std::size_t>(2 * kLag); ++i) ASSERT_EQ(z[i], 0.0) << "sample " << i;
    }
  }
}

// --- spectrum ---

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> w_len(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= w_len;
      }
    }
  }
}

// The strongest component in 20 Hz..20 kHz that is not an odd harmonic of
// f0, in dB relative to the fundamental (Blackman-Harris window, whose side
// lobes lie 92 dB down).
double worst_alias_db(const std::vector<double>& y, std::size_t offset, double f0) {
  constexpr std::size_t n = 16384;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = y[offset + i] * w;
  }
  fft(a);
  const double bin_hz = static_cast<double>(kRate) / n;
  const double f0_bin = f0 / bin_hz;
  double fundamental = 0;
  double worst = 0;
  for (std::size_t k = 1; k < n / 2; ++k) {
    const double mag = std::abs(a[k]);
    const double kb = static_cast<double>(k);
    if (std::abs(kb - f0_bin) <= 4) fundamental = std::max(fundamental, mag);
    const double hz = kb * bin_hz;
    if (hz < 20 || hz > 20000) continue;
    bool near_harmonic = false;
    for (double h = f0_bin; h * bin_hz < kRate / 2.0; h += 2 * f0_bin)
      if (std::abs(kb - h) <= 12) near_harmonic = true;
    if (!near_harmonic) worst = std::max(worst, mag);
  }
  return 20.0 * std::log10(std::max(worst, 1e-300) / fundamental);
}

TEST(SquareSynth, HighTonesHaveNoAudibleAliases) {
  constexpr std::size_t kOffset = 4096;
  for (double f0 : {10000.0, 10500.0, 7777.0, 3333.0}) {
    SCOPED_TRACE(testing::Message() << f0 << " Hz");
    SquareSynth synth(kRate, kAmplitude);
    synth.queue(f0, 10);
    const auto y = render(synth, kOffset + 16384);
    EXPECT_LT(worst_alias_db(y, kOffset, f0), -60.0);

    // The same check fails for a plain sampled square wave.
    std::vector<double> naive(y.size());
    for (std::size_t i = 0; i < naive.size(); ++i)
      naive[i] = std::fmod(static_cast<double>(i) * f0 / kRate, 1.0) < 0.5 ? kAmplitude : -kAmplitude;
    EXPECT_GT(worst_alias_db(naive, kOffset, f0), -40.0);
  }
}

}  // namespace
}  // namespace vx
