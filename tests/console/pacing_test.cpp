// wait_pass: the control loop's steady 1/600 s schedule.

#include <gtest/gtest.h>

#include "console/clock.h"
#include "test_console.h"

namespace vx {
namespace {

constexpr std::int64_t pass_ns(std::int64_t n) { return n * kNanosPerSecond / 600; }

TEST(Pacing, SixHundredPassesTakeOneSecond) {
  TestConsole con;
  for (int i = 0; i < 600; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), kNanosPerSecond);
  for (int i = 0; i < 6000; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), 11 * kNanosPerSecond);
}

// A console whose passes share one wake-up in tens, as the terminal's do.
class BatchingConsole : public TestConsole {
 protected:
  int passes_per_wake() const override { return 10; }
};

TEST(Pacing, PassesSharingAWakeUpKeepTheSchedule) {
  BatchingConsole con;
  con.wait_pass();  // sleeps on to the tenth pass's deadline
  EXPECT_EQ(con.now(), pass_ns(10));
  for (int i = 2; i <= 10; ++i) con.wait_pass();  // their deadlines are past
  EXPECT_EQ(con.now(), pass_ns(10));
  for (int i = 11; i <= 600; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), kNanosPerSecond);

  con.at_tick(19, "k");  // a key in the middle of a shared sleep wakes it
  while (!con.key_waiting()) con.wait_pass();
  EXPECT_EQ(con.now(), tick_start_ns(19));
}

TEST(Pacing, APendingKeyEndsThePassAtOnce) {
  TestConsole con;
  con.wait_pass();
  EXPECT_EQ(con.now(), pass_ns(1));
  con.push_key("x");
  con.wait_pass();
  EXPECT_EQ(con.now(), pass_ns(1));
  EXPECT_EQ(con.poll_key(), "x");
  con.wait_pass();  // the schedule goes on where it was
  EXPECT_EQ(con.now(), pass_ns(3));
}

TEST(Pacing, AKeyArrivingDuringAPassEndsItWhenItComes) {
  TestConsole con;
  con.at_tick(1, "k");
  int passes = 0;
  while (!con.key_waiting()) {
    con.wait_pass();
    ++passes;
  }
  EXPECT_EQ(passes, 33);  // tick 1 starts 32.96 passes in
  EXPECT_EQ(con.now(), tick_start_ns(1));
}

TEST(Pacing, AScheduleSlightlyBehindCatchesUp) {
  TestConsole con;
  for (int i = 0; i < 10; ++i) con.wait_pass();
  con.delay_seconds(0.05);  // to tick 1, 38 ms behind the schedule
  const auto after_delay = con.now();
  for (int i = 0; i < 22; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), after_delay);  // passes 11..32 were due already
  con.wait_pass();
  EXPECT_EQ(con.now(), pass_ns(33));
}

TEST(Pacing, AScheduleFarBehindStartsAgainFromNow) {
  TestConsole con;
  for (int i = 0; i < 10; ++i) con.wait_pass();
  con.delay_seconds(1);
  const auto after_delay = con.now();
  con.wait_pass();
  EXPECT_EQ(con.now(), after_delay + pass_ns(1));
  for (int i = 0; i < 599; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), after_delay + kNanosPerSecond);
}

}  // namespace
}  // namespace vx
