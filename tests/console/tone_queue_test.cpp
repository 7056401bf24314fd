// The tone queue through the TestConsole: lengths in whole ticks, tones back
// to back, and the wait for room when four tones are unfinished.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/clock.h"
#include "test_console.h"

namespace vx {
namespace {

TEST(ToneQueue, DurationsRoundToWholeTicksHalvesToEvenAndZeroPlaysOneTick) {
  const struct {
    double asked;
    std::int64_t ticks;
  } cases[] = {{0, 1},   {0.1, 1}, {0.25, 1}, {0.5, 1},  {0.6, 1},  {1, 1},
               {1.5, 2}, {2.5, 2}, {3.5, 4},  {2.49, 2}, {18, 18},  {-3, 1},
               {std::numeric_limits<double>::quiet_NaN(), 1}};
  for (const auto& c : cases) {
    TestConsole con;
    con.play_tone(440, c.asked);
    ASSERT_EQ(con.tones().size(), 1u);
    EXPECT_EQ(con.tones()[0].ticks, c.ticks) << c.asked;
    EXPECT_EQ(con.tones()[0].freq_hz, 440);
  }
}

TEST(ToneQueue, TonesSoundBackToBack) {
  TestConsole con;
  con.play_tone(1000, 1);
  con.play_tone(800, 2);
  con.play_tone(600, 0.5);
  ASSERT_EQ(con.tones().size(), 3u);
  EXPECT_EQ(con.now(), 0);  // none of them waited
  EXPECT_EQ(con.tones()[0].start_tick, 0);
  EXPECT_EQ(con.tones()[1].start_tick, 1);
  EXPECT_EQ(con.tones()[2].start_tick, 3);
  EXPECT_EQ(con.tones()[2].freq_hz, 600);
}

TEST(ToneQueue, FourUnfinishedTonesFillTheQueueAndTheFifthWaitsForRoom) {
  TestConsole con;
  for (int i = 0; i < 4; ++i) con.play_tone(500 + i, 2);
  EXPECT_EQ(con.now(), 0);
  con.play_tone(900, 2);  // waits until the first tone has finished
  EXPECT_EQ(con.now(), tick_start_ns(2));
  con.play_tone(901, 2);  // and the next one until the second has
  EXPECT_EQ(con.now(), tick_start_ns(4));
  ASSERT_EQ(con.tones().size(), 6u);
  EXPECT_EQ(con.tones()[4].queued_tick, 2);
  EXPECT_EQ(con.tones()[4].start_tick, 8);
  EXPECT_EQ(con.tones()[5].start_tick, 10);
}

TEST(ToneQueue, AToneQueuedWhenTheQueueHasRunDryStartsAtOnce) {
  TestConsole con;
  con.play_tone(440, 1);
  con.delay_seconds(1);  // tick 18: long silent
  con.play_tone(660, 3);
  con.play_tone(880, 1);
  ASSERT_EQ(con.tones().size(), 3u);
  EXPECT_EQ(con.tones()[1].start_tick, 18);
  EXPECT_EQ(con.tones()[2].start_tick, 21);
}

TEST(ToneQueue, LongRunsKeepExactTickTimes) {
  // 1000 one-tick tones: the queue is full from the fifth on, so each call
  // returns exactly when a tone ends, on its tick boundary.
  TestConsole con;
  for (int i = 0; i < 1000; ++i) con.play_tone(100 + i, 1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(con.tones()[static_cast<std::size_t>(i)].start_tick, i);
  EXPECT_EQ(con.now(), tick_start_ns(996));
}

}  // namespace
}  // namespace vx
