// Every tone whole, however late the output, heard: the tones that
// PendingTones hands over, rendered by the synthesiser of an output that is
// fed 10 ms at a time and opens late, sound their whole length, and the
// lateness comes out of the silence after them.

#include "console/pending_tones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "console/clock.h"
#include "console/square_synth.h"
#include "console/tone_queue.h"

namespace vx {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kChunkNs = 10'000'000;  // an output fed 10 ms at a time

// The runs of sound in `samples`: [first, last] sample of each stretch that
// is not silent, stretches closer than `gap` samples joined.
struct SoundRun {
  std::int64_t first, last;
};
std::vector<SoundRun> runs(const std::vector<std::int16_t>& samples, std::int64_t gap = 200) {
  std::vector<SoundRun> out;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(samples.size()); ++i) {
    if (std::abs(samples[static_cast<std::size_t>(i)]) < 1000) continue;
    if (!out.empty() && i - out.back().last <= gap) {
      out.back().last = i;
    } else {
      out.push_back({i, i});
    }
  }
  return out;
}

double ms(std::int64_t samples) { return static_cast<double>(samples) * 1000.0 / kRate; }

// Whether a tone heard from `heard_ms` began on time: from its start to the
// next time the output is fed, give or take the band-limited edge.
bool on_time(double heard_ms, const Tone& tone) {
  const double start = static_cast<double>(tone.start_ns) / 1e6;
  return heard_ms >= start - 1.5 && heard_ms <= start + static_cast<double>(kChunkNs) / 1e6 + 1.5;
}

// The tones of `tones` (queued on the game's clock from 0 on) played by an
// output whose synthesiser starts at `ready_ns`, fed every 10 ms from then.
std::vector<std::int16_t> played(const std::vector<Tone>& tones, std::int64_t ready_ns, std::int64_t until_ns) {
  PendingTones release;
  for (const Tone& t : tones) release.add(t, 0);
  SquareSynth synth(kRate);
  std::vector<std::int16_t> out(static_cast<std::size_t>(ready_ns * kRate / kNanosPerSecond), 0);
  for (std::int64_t now = ready_ns; now < until_ns; now += kChunkNs) {
    for (const Tone& t : release.due(now)) synth.queue(t.freq_hz, t.ticks);
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkNs * kRate / kNanosPerSecond));
    synth.render(chunk.data(), chunk.size());
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

TEST(LateOutput, EveryToneSoundsWholeAndTheLatenessComesOutOfTheSilenceAfter) {
  const double tick_ms = static_cast<double>(ticks_to_ns(1)) / 1e6;
  ToneQueue queue;
  // A landing of two tones at 0, and two more tones later: after a long
  // silence (600 ms) and after a short one (20 ms after the third ends).
  std::vector<Tone> tones = {queue.push(1000, 1, 0), queue.push(1500, 1, 0)};
  tones.push_back(queue.push(2000, 1, 710'000'000));
  tones.push_back(queue.push(2500, 1, tones.back().end_ns + 20'000'000));
  const struct {
    const char* what;
    std::int64_t ready_ns;
  } cases[] = {{"an output ready at once", 0}, {"an opening of 40 ms", 40'000'000},
               {"an opening of 150 ms", 150'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<SoundRun> sound = runs(played(tones, c.ready_ns, 1'200'000'000));
    ASSERT_EQ(sound.size(), 3u);
    // The landing, from the moment the output is ready, both tones whole.
    EXPECT_NEAR(ms(sound[0].first), static_cast<double>(c.ready_ns) / 1e6, 1.5);
    EXPECT_NEAR(ms(sound[0].last - sound[0].first), 2 * tick_ms, 1.5);
    // Back on the clock after the long silence (within the 10 ms by which
    // the output is fed), the next two tones whole, their short silence
    // kept.
    EXPECT_TRUE(on_time(ms(sound[1].first), tones[2])) << ms(sound[1].first);
    EXPECT_NEAR(ms(sound[1].last - sound[1].first), tick_ms, 1.5);
    EXPECT_TRUE(on_time(ms(sound[2].first), tones[3])) << ms(sound[2].first);
  }
}

TEST(LateOutput, AToneAfterTooShortASilenceFollowsTheLateOnesWhole) {
  const double tick_ms = static_cast<double>(ticks_to_ns(1)) / 1e6;
  ToneQueue queue;
  const Tone first = queue.push(1000, 2, 0);
  // 30 ms of silence: less than the opening's 150 ms of lateness.
  const Tone second = queue.push(2000, 1, first.end_ns + 30'000'000);
  const std::vector<SoundRun> sound = runs(played({first, second}, 150'000'000, 800'000'000), 100);
  ASSERT_EQ(sound.size(), 1u) << "the silence should have gone";
  EXPECT_NEAR(ms(sound[0].first), 150.0, 1.5);
  EXPECT_NEAR(ms(sound[0].last - sound[0].first), 3 * tick_ms, 1.5);
}

}  // namespace
}  // namespace vx
