// The tones kept for an audio output until it starts them: an output ready
// late plays every tone whole, the first at once and those behind it back to
// back, and is back on the tone queue's schedule at the first gap long
// enough; a browser that could not sound plays those not over yet.

#include "console/pending_tones.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/clock.h"

namespace vx {
namespace {

// Back-to-back tones of one tick from `start`, as the tone queue places
// them, at 400, 500, ... Hz from `first_hz`.
std::vector<Tone> run_from(std::int64_t start, double first_hz, int count = 4) {
  ToneQueue queue;
  std::vector<Tone> tones;
  for (int i = 0; i < count; ++i) tones.push_back(queue.push(first_hz + 100 * i, 1, start));
  return tones;
}

std::vector<double> freqs(const std::vector<Tone>& tones) {
  std::vector<double> out;
  for (const Tone& t : tones) out.push_back(t.freq_hz);
  return out;
}

const std::int64_t kTick = ticks_to_ns(1);

// Two runs of four tones, a landing's and another's half a second later:
// the first run ends at 4 ticks, the second starts at 500 ms.
TEST(PendingTones, AnOutputReadyLateStartsEveryToneWholeAndCatchesUpInTheNextGap) {
  std::vector<Tone> tones = run_from(0, 400);
  for (const Tone& t : run_from(500'000'000, 1000)) tones.push_back(t);
  const struct {
    const char* what;
    std::vector<std::int64_t> looks;      // the output renders at these moments
    std::vector<std::vector<double>> starts;  // what each look starts
  } cases[] = {
      {"ready at once: each run at its place",
       {0, 499'999'999, 500'000'000},
       {{400, 500, 600, 700}, {}, {1000, 1100, 1200, 1300}}},
      {"ready within the first tone: the whole first run, the second at its place",
       {kTick - 1, 400'000'000, 500'000'000},
       {{400, 500, 600, 700}, {}, {1000, 1100, 1200, 1300}}},
      {"ready after the first run's place: still all of it, whole",
       {4 * kTick + 5'000'000, 500'000'000},
       {{400, 500, 600, 700}, {1000, 1100, 1200, 1300}}},
      {"ready after both places: both runs at once, back to back",
       {600'000'000},
       {{400, 500, 600, 700, 1000, 1100, 1200, 1300}}},
      {"a look before the first place starts nothing",
       {-1, 0, 500'000'000},
       {{}, {400, 500, 600, 700}, {1000, 1100, 1200, 1300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PendingTones pending;
    for (const Tone& t : tones) pending.add(t, 0);
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(freqs(pending.due(c.looks[i])), c.starts[i]);
    }
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(pending.given_up(), 0);
  }
}

// The game queues the next tone of a run when the one before has ended on
// its clock, with its place ahead: it follows the tones started before it
// at once, whatever the time, for the output plays them one after another.
// One that comes after a gap waits for its place.
TEST(PendingTones, AToneThatFollowsTheLastStartedOneBackToBackIsDueAtOnce) {
  PendingTones pending;
  const std::vector<Tone> run = run_from(0, 400, 6);
  for (int i = 0; i < 4; ++i) pending.add(run[i], 0);
  EXPECT_EQ(freqs(pending.due(0)), (std::vector<double>{400, 500, 600, 700}));
  pending.add(run[4], kTick);
  EXPECT_EQ(freqs(pending.due(kTick)), std::vector<double>{800}) << "its place is three ticks ahead";
  // A clock read a microsecond apart still follows.
  Tone next = run[5];
  next.start_ns += 1000;
  next.end_ns += 1000;
  pending.add(next, kTick);
  EXPECT_EQ(freqs(pending.due(kTick)), std::vector<double>{900});
  // After a gap of a tick: at its own place.
  const Tone later{1500, 1, run[5].end_ns + kTick, run[5].end_ns + 2 * kTick};
  pending.add(later, kTick);
  EXPECT_TRUE(pending.due(later.start_ns - 1).empty());
  EXPECT_EQ(freqs(pending.due(later.start_ns)), std::vector<double>{1500});
}

TEST(PendingTones, ABrowserThatCouldNotSoundPlaysTheTonesNotOverYet) {
  const std::vector<Tone> tones = run_from(0, 400);
  const struct {
    const char* what;
    std::int64_t ready_at;
    std::vector<double> plays;
  } cases[] = {
      {"ready at once: every tone", 0, {400, 500, 600, 700}},
      {"within the first tone: it too", tones[0].end_ns - 1, {400, 500, 600, 700}},
      {"as the second starts", tones[0].end_ns, {500, 600, 700}},
      {"within the last", tones[3].start_ns + 1, {700}},
      {"after the last: silence", tones[3].end_ns, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PendingTones pending;
    for (const Tone& t : tones) pending.add(t, 0);
    EXPECT_EQ(freqs(pending.take_unfinished(c.ready_at)), c.plays);
    EXPECT_TRUE(pending.empty()) << "handed over once";
  }
}

TEST(PendingTones, GivesUpOnlyTonesLongOverAndKeepsABoundedNumber) {
  // An output that never opens: the tones over for longer than the bound
  // are forgotten as new ones come, and counted.
  PendingTones pending;
  const int count = 5000;
  for (int i = 0; i < count; ++i) {
    const std::int64_t now = ticks_to_ns(i);
    pending.add({440, 1, now, now + kTick}, now);
  }
  const auto kept_most = static_cast<std::size_t>(PendingTones::kMostLateNs / kTick) + 2;
  EXPECT_LE(pending.size(), kept_most);
  EXPECT_GE(pending.size(), kept_most - 2);
  EXPECT_EQ(pending.given_up() + static_cast<std::int64_t>(pending.size()), count);
  // What is left starts with a tone over by less than the bound.
  const std::int64_t now = ticks_to_ns(count - 1);
  const std::vector<Tone> due = pending.due(now);
  ASSERT_FALSE(due.empty());
  EXPECT_GE(due.front().end_ns, now - PendingTones::kMostLateNs);
  // A run queued all at once, far ahead: no more than the bound.
  PendingTones ahead;
  for (int i = 0; i < count; ++i) ahead.add({440, 1, ticks_to_ns(i), ticks_to_ns(i + 1)}, 0);
  EXPECT_EQ(ahead.size(), PendingTones::kMost);
  EXPECT_EQ(ahead.given_up(), count - static_cast<std::int64_t>(PendingTones::kMost));
}

}  // namespace
}  // namespace vx
