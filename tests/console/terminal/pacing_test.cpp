#include "console/terminal/pacing.h"

#include <gtest/gtest.h>

namespace vx::term {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kFrame = PresentPacer::kFrameNanos;

TEST(PresentPacer, PresentsAChangeAtOnceThenAtMostOncePerFrame) {
  PresentPacer pacer;
  EXPECT_FALSE(pacer.at(0, false).present);
  EXPECT_EQ(pacer.at(0, false).due_in, -1);
  // The very first change goes out at once, whatever the clock says.
  ASSERT_TRUE(pacer.at(5 * kMs, true).present);
  pacer.presented(5 * kMs);

  // A change 4 ms later waits for the rest of the frame, then goes out.
  const auto early = pacer.at(9 * kMs, true);
  EXPECT_FALSE(early.present);
  EXPECT_EQ(early.due_in, kFrame - 4 * kMs);
  EXPECT_TRUE(pacer.at(5 * kMs + kFrame, true).present);
  EXPECT_FALSE(pacer.at(5 * kMs + kFrame, false).present);
}

TEST(PresentPacer, AHeldFrameStaysThroughTheNextWait) {
  PresentPacer pacer;
  pacer.presented(0);
  pacer.hold(100 * kMs);
  EXPECT_TRUE(pacer.held());
  // The drawing is erased right after; during the wait nothing goes out,
  // however long it lasts, and there is nothing to wake up for.
  for (const std::int64_t t : {101 * kMs, 100 * kMs + kFrame, 900 * kMs}) {
    const auto d = pacer.at(t, true);
    EXPECT_FALSE(d.present) << t;
    EXPECT_EQ(d.due_in, -1) << t;
  }
  pacer.wait_ended();
  EXPECT_FALSE(pacer.held());
  EXPECT_TRUE(pacer.at(900 * kMs, true).present);
  // A hold counts as a present for the frame rate.
  pacer.hold(1000 * kMs);
  pacer.wait_ended();
  EXPECT_EQ(pacer.at(1001 * kMs, true).due_in, kFrame - kMs);
}

}  // namespace
}  // namespace vx::term
