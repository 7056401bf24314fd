// The pass schedule of the Console (wait_pass, wait_passes): the control
// loop's steady 1/600 s passes, ended early by a key.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/clock.h"
#include "test_console.h"
#include "console_probe.h"

namespace vx {
namespace {

constexpr std::int64_t pass_ns(std::int64_t n) { return n * kNanosPerSecond / 600; }

TEST(PassSchedule, SixHundredPassesTakeOneSecond) {
  TestConsole con;
  for (int i = 0; i < 600; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), kNanosPerSecond);
  for (int i = 0; i < 6000; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), 11 * kNanosPerSecond);
}

TEST(PassSchedule, OneWaitCoversManyPassesAndKeepsTheSchedule) {
  TestConsole con;
  EXPECT_EQ(con.wait_passes(600), 600);
  EXPECT_EQ(con.now(), kNanosPerSecond);
  EXPECT_EQ(con.polls(), 1) << "the passes without a key shared one wait";
  EXPECT_EQ(ConsoleProbe::passes_run(con), 600);

  // A key in the middle of the wait ends it when it comes, counted in the
  // pass during which it came: tick 19 starts in pass 627 of the schedule.
  con.at_tick(19, "k");
  const int ran = con.wait_passes(600);
  EXPECT_EQ(ran, 27);
  EXPECT_EQ(con.now(), tick_start_ns(19));
  EXPECT_GT(tick_start_ns(19), pass_ns(626));
  EXPECT_LE(tick_start_ns(19), pass_ns(627));
  EXPECT_EQ(con.poll_key(), "k");
  // The next pass ends on the schedule, not a pass after the key.
  EXPECT_EQ(con.wait_passes(5), 5);
  EXPECT_EQ(con.now(), pass_ns(632));
}

TEST(PassSchedule, AWaitOfManyPassesRunsAsManySinglePasses) {
  // The same keys at the same ticks give the same passes either way.
  const std::int64_t key_ticks[] = {3, 4, 40, 41, 90};
  std::vector<std::pair<int, std::int64_t>> single, batched;
  for (bool batch : {false, true}) {
    TestConsole con;
    for (std::int64_t t : key_ticks) con.at_tick(t, "k");
    auto& out = batch ? batched : single;
    int pass = 0;
    while (pass < 3000) {
      pass += batch ? con.wait_passes(3000 - pass) : con.wait_passes(1);
      if (!con.poll_key().empty()) out.emplace_back(pass, con.now());
    }
    EXPECT_EQ(con.now(), pass_ns(3000)) << batch;
  }
  EXPECT_EQ(single.size(), std::size(key_ticks));
  EXPECT_EQ(batched, single);
}

TEST(PassSchedule, APendingKeyEndsThePassAtOnce) {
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

TEST(PassSchedule, AKeyArrivingDuringAPassEndsItWhenItComes) {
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

TEST(PassSchedule, AScheduleSlightlyBehindCatchesUp) {
  TestConsole con;
  for (int i = 0; i < 10; ++i) con.wait_pass();
  con.delay_seconds(0.05);  // to tick 1, 38 ms behind the schedule
  const auto after_delay = con.now();
  for (int i = 0; i < 22; ++i) con.wait_pass();
  EXPECT_EQ(con.now(), after_delay);  // passes 11..32 were due already
  con.wait_pass();
  EXPECT_EQ(con.now(), pass_ns(33));
}

TEST(PassSchedule, AScheduleFarBehindStartsAgainFromNow) {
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
