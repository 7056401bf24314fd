// The tones kept for an audio output that is not ready yet: once it is,
// those not over yet, on the tone queue's schedule.

#include "console/pending_tones.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/clock.h"

namespace vx {
namespace {

// Four back-to-back tones of one tick from `start`, as the tone queue
// places them.
std::vector<Tone> run_from(std::int64_t start) {
  ToneQueue queue;
  std::vector<Tone> tones;
  for (int i = 0; i < 4; ++i) tones.push_back(queue.push(400.0 + 100 * i, 1, start));
  return tones;
}

TEST(PendingTones, AnOutputReadyLatePlaysTheTonesNotOverYet) {
  const std::vector<Tone> tones = run_from(0);
  const struct {
    const char* what;
    std::int64_t ready_at;
    std::vector<double> plays;
    std::int64_t first_over_ns;  // how far into the first of them the schedule is
  } cases[] = {
      {"ready at once: every tone", 0, {400, 500, 600, 700}, 0},
      {"within the first tone: it too, part-way", tones[0].end_ns - 1, {400, 500, 600, 700}, tones[0].end_ns - 1},
      {"as the second starts", tones[0].end_ns, {500, 600, 700}, 0},
      {"within the last", tones[3].start_ns + 1, {700}, 1},
      {"after the last: silence", tones[3].end_ns, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PendingTones pending;
    PendingTones listed;
    for (const Tone& t : tones) {
      pending.add(t, 0);
      listed.add(t, 0);
    }
    const PendingTones::Handover handover = pending.take_from(c.ready_at);
    std::vector<double> played;
    for (const Tone& t : handover.tones) played.push_back(t.freq_hz);
    EXPECT_EQ(played, c.plays);
    EXPECT_EQ(handover.first_over_ns, c.first_over_ns);
    std::vector<double> unfinished;
    for (const Tone& t : listed.take_unfinished(c.ready_at)) unfinished.push_back(t.freq_hz);
    EXPECT_EQ(unfinished, c.plays);
    EXPECT_EQ(pending.size(), 0u) << "handed over once";
    EXPECT_EQ(listed.size(), 0u) << "handed over once";
  }
}

TEST(PendingTones, KeepsOnlyWhatCanStillSoundAndABoundedNumber) {
  PendingTones pending;
  // A long wait for the output: tones over as they are added are forgotten.
  for (int i = 0; i < 5000; ++i) {
    const std::int64_t now = ticks_to_ns(i);
    pending.add({440, 1, now, now + ticks_to_ns(1)}, now);
  }
  EXPECT_LE(pending.size(), 2u);
  // A run queued all at once, far ahead: no more than the bound.
  PendingTones ahead;
  for (int i = 0; i < 5000; ++i) ahead.add({440, 1, ticks_to_ns(i), ticks_to_ns(i + 1)}, 0);
  EXPECT_EQ(ahead.size(), PendingTones::kMost);
}

}  // namespace
}  // namespace vx
