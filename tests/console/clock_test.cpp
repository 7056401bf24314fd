// The 18.2 Hz tick and delay_seconds in virtual time.

#include "console/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_console.h"

namespace vx {
namespace {

TEST(Clock, TicksAt1193182Over65536Hertz) {
  // The delay figure is the round 1193180 / 65536, two periods short.
  EXPECT_EQ(kTicksPerSecond * 65536.0, 1193180.0);
  const struct {
    std::int64_t ns;
    std::int64_t tick;
  } cases[] = {{0, 0},
               {-5, 0},
               {54'925'401, 0},  // a tick is 54925401.2 ns
               {54'925'402, 1},
               {1'000'000'000, 18},
               {3'600'000'000'000, 65543},
               {86'400'000'000'000, 1'573'042}};
  for (const auto& c : cases) EXPECT_EQ(tick_at(c.ns), c.tick) << c.ns;
  // tick_start_ns must give the first whole nanosecond of a tick, so one nanosecond earlier still
  // belongs to the tick before. For tick 1 that is 54925402 against 54925401.
  for (std::int64_t t : {1LL, 2LL, 18LL, 1000LL, 1'573'040LL, 1'000'000'000LL}) {
    EXPECT_EQ(tick_at(tick_start_ns(t)), t) << t;
    EXPECT_EQ(tick_at(tick_start_ns(t) - 1), t - 1) << t;
  }
}

TEST(Clock, DelayCountsRoundedTickChanges) {
  // Seconds times about 18.2065, rounded to nearest: 0.02 s is 0.36 and gives 0, 0.03 s is 0.55
  // and gives 1. Negative and NaN delays give 0, and long ones are capped at the count for a day,
  // 1573040.
  const struct {
    double seconds;
    std::int64_t changes;
  } cases[] = {{1, 18},   {2, 36},       {3, 55},    {0, 0},   {0.02, 0}, {0.03, 1}, {0.1, 2},
               {-1, 0},   {86400, 1'573'040},        {1e12, 1'573'040},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(delay_ticks(c.seconds), c.changes) << c.seconds;
}

TEST(Clock, DelayEndsExactlyOnATickBoundaryFromAnyMomentOfTheTick) {
  for (int passes : {0, 1, 16, 32}) {  // 0 to 53 ms into tick 0
    for (double s : {1.0, 2.0, 3.0, 0.1}) {
      SCOPED_TRACE(testing::Message() << passes << " passes in, " << s << " s");
      TestConsole con;
      for (int i = 0; i < passes; ++i) con.wait_pass();
      // The checks below use the number of changes as an absolute tick, which holds only if the
      // delay starts in tick 0.
      ASSERT_EQ(con.tick(), 0);
      con.delay_seconds(s);
      // The rest of the current tick counts as the first change, so a delay begun late in a tick
      // is shorter but ends on the same boundary.
      EXPECT_EQ(con.now(), tick_start_ns(delay_ticks(s)));
      EXPECT_EQ(con.tick_count(), delay_ticks(s));
    }
  }
}

TEST(Clock, ZeroDelayDoesNotWait) {
  TestConsole con;
  con.wait_pass();
  const auto before = con.now();
  con.delay_seconds(0);
  con.delay_seconds(0.02);
  EXPECT_EQ(con.now(), before);
}

}  // namespace
}  // namespace vx
