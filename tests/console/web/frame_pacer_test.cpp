/*
 * Checks when a FramePacer calls for a drawing, using made-up times in nanoseconds and screen
 * version numbers, so no clock runs and nothing is drawn. Each test but the first reports a
 * drawing with drawn or held, then asks due and next_due about later times; the answers follow
 * from that report's time, version and blinking.
 */
#include "console/web/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/render/renderer.h"

namespace vx::web {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kFrame = FramePacer::kFrameNanos;

TEST(FramePacer, DrawsTheFirstScreenAtOnce) {
  FramePacer pacer;
  EXPECT_TRUE(pacer.due(0, 7));
  // Before the first drawing next_due gives back the time it was asked at, so the caller does not
  // sleep.
  EXPECT_EQ(pacer.next_due(5 * kMs, 7), 5 * kMs);
}

TEST(FramePacer, DrawsAChangeAtMostSixtyTimesASecond) {
  FramePacer pacer;
  pacer.drawn(100 * kMs, 1, false);
  EXPECT_FALSE(pacer.due(100 * kMs + kFrame - 1, 2));
  EXPECT_EQ(pacer.next_due(101 * kMs, 2), 100 * kMs + kFrame);
  EXPECT_TRUE(pacer.due(100 * kMs + kFrame, 2));
  // A screen that changes all the time is still drawn once a frame.
  int drawings = 0;
  // One look a millisecond, each with a new version. A frame that ends between two looks is drawn
  // at the later one, so the count may fall short of sixty.
  for (std::int64_t t = 200 * kMs; t < 1200 * kMs; t += kMs) {
    const std::uint64_t version = static_cast<std::uint64_t>(t);
    if (pacer.due(t, version)) {
      pacer.drawn(t, version, false);
      ++drawings;
    }
  }
  EXPECT_GE(drawings, 55);
  EXPECT_LE(drawings, 60);
}

TEST(FramePacer, SleepsWithoutEndOnAStillScreenThatDoesNotBlink) {
  FramePacer pacer;
  pacer.drawn(0, 3, false);
  for (const std::int64_t t : {kFrame, 10 * kFrame, 60'000 * kMs}) {
    EXPECT_FALSE(pacer.due(t, 3)) << t;
    EXPECT_EQ(pacer.next_due(t, 3), FramePacer::kNever) << t;
  }
}

TEST(FramePacer, RedrawsABlinkingScreenAtEachFlipOfThePhase) {
  FramePacer pacer;
  pacer.drawn(0, 3, true);
  const std::int64_t flip = render::next_blink_flip_ns(0);
  // Both limits hold: no redraw before the phase flips, and none within a frame of the last
  // drawing.
  EXPECT_EQ(pacer.next_due(kMs, 3), std::max(flip, kFrame));
  EXPECT_FALSE(pacer.due(flip - 1, 3));
  EXPECT_TRUE(pacer.due(std::max(flip, kFrame), 3));
  // Drawn at the flip, it waits for the next one.
  pacer.drawn(flip, 3, true);
  EXPECT_FALSE(pacer.due(flip + kFrame, 3));
  EXPECT_EQ(pacer.next_due(flip + kMs, 3), std::max(render::next_blink_flip_ns(flip), flip + kFrame));
}

TEST(FramePacer, KeepsAHeldPictureOnViewUntilTheWaitEnds) {
  FramePacer pacer;
  pacer.held(0, 4, false);
  // The drawing is erased again before the wait: the wait shows nothing new.
  EXPECT_FALSE(pacer.due(10 * kFrame, 5));
  // The version went from 4 to 5 and ten frames have passed, yet held blocks the drawing until
  // wait_ended.
  EXPECT_EQ(pacer.next_due(10 * kFrame, 5), FramePacer::kNever);
  pacer.wait_ended();
  EXPECT_TRUE(pacer.due(10 * kFrame, 5));
}

}  // namespace
}  // namespace vx::web
