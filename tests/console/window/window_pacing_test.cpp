/*
 * Feeds the pacer made-up times in nanoseconds, so no test has to sleep. Each at() call asks
 * whether to draw now and, if not, how long until a draw is due, judged against the frame last
 * given to presented() or hold(). A test therefore has to report a frame before it can ask about
 * the next.
 */
#include "console/window/window_pacing.h"

#include <gtest/gtest.h>

namespace vx::window {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(WindowPacing, DrawsOnlyWhatChangedAtMostSixtyTimesASecond) {
  PresentPacer pacer;
  const Look first{1, false, false};
  EXPECT_TRUE(pacer.at(0, first, false).present) << "the first frame is drawn at once";
  pacer.presented(0, first);

  const auto same = pacer.at(500 * kMs, first, false);
  EXPECT_FALSE(same.present);
  EXPECT_EQ(same.due_in, -1) << "nothing changed: no wake-up is due";

  // The last frame drawn is still the one at 0, so the clock may step back from 500 ms to 10 ms
  // here.
  const Look changed{2, false, false};
  const auto soon = pacer.at(10 * kMs, changed, false);
  EXPECT_FALSE(soon.present);
  EXPECT_EQ(soon.due_in, PresentPacer::kFrameNanos - 10 * kMs);
  EXPECT_TRUE(pacer.at(PresentPacer::kFrameNanos, changed, false).present);

  EXPECT_TRUE(pacer.at(500 * kMs, first, true).present) << "a window that lost its picture is redrawn";
}

TEST(WindowPacing, ABlinkOnViewRedrawsAtItsFlip) {
  PresentPacer pacer;
  pacer.presented(0, {5, true, false});
  EXPECT_TRUE(pacer.at(300 * kMs, {5, false, false}, false).present) << "the cursor went dark";
  EXPECT_TRUE(pacer.at(300 * kMs, {5, true, true}, false).present) << "blinking text lit";
}

TEST(WindowPacing, AHeldFrameStaysUntilTheWaitEnds) {
  PresentPacer pacer;
  pacer.hold(0, {1, false, false});
  EXPECT_TRUE(pacer.held());
  // The look has changed and 100 ms is well over a frame, so only the hold can refuse this draw.
  const auto during = pacer.at(100 * kMs, {2, false, false}, false);
  EXPECT_FALSE(during.present);
  EXPECT_EQ(during.due_in, -1);
  pacer.wait_ended();
  EXPECT_TRUE(pacer.at(100 * kMs, {2, false, false}, false).present);
}

TEST(WindowPacing, FindsBlinkingCells) {
  Screen screen;
  EXPECT_FALSE(has_blinking_cell(screen));
  screen.set_color(15, 1);
  screen.locate(25, 80);
  screen.print_text("x", false);
  EXPECT_FALSE(has_blinking_cell(screen));
  // Adding 16 to a foreground gives its blinking form.
  screen.set_color(16 + 14, 1);
  screen.locate(25, 80);
  screen.print_text("y", false);
  EXPECT_TRUE(has_blinking_cell(screen)) << "in the last cell of the screen";
  screen.clear();
  EXPECT_TRUE(has_blinking_cell(screen)) << "cleared in a blinking colour";
  screen.set_color(7, 0);
  screen.clear();
  EXPECT_FALSE(has_blinking_cell(screen));
}

}  // namespace
}  // namespace vx::window
