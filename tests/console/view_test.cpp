// What a machine is told to show: the blink phases as text mode counts
// them, and the cells that blink.

#include "console/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace vx {
namespace {

TEST(View, ABlinkingCellIsFoundWhereverItIs) {
  Screen s;
  EXPECT_FALSE(has_blinking_cell(s));
  s.set_color(16, 0);  // blinking black: still blinking, even if it shows nothing now
  s.put(25, 80, ' ');
  EXPECT_TRUE(has_blinking_cell(s));
}

// Nanoseconds of the first instant of text-mode frame n (70 a second).
constexpr std::int64_t frame_ns(std::int64_t n) { return (n * 1'000'000'000 + 69) / 70; }

TEST(Blink, PhaseAtTimes) {
  const struct {
    std::int64_t ns;
    bool text_on, cursor_on;
  } cases[] = {
      {0, true, true},
      {frame_ns(8) - 1, true, true},
      {frame_ns(8), true, false},       // the cursor hides after 8 frames
      {frame_ns(16) - 1, true, false},  // 228571428 ns: still frame 15
      {frame_ns(16), false, true},      // 16/70 s: the text hides, the cursor is back
      {frame_ns(24), false, false},
      {frame_ns(32), true, true},       // 32/70 s: both shown again
      {1'000'000'000, true, true},      // frame 70: 70 % 32 = 6, 70 % 16 = 6
      {-1, false, false},               // frame -1, the end of an off half
      {1'000'000'000'000'000'000, true, true},  // frame 7e10, a multiple of 32
  };
  for (const auto& c : cases) {
    const BlinkPhase p = blink_phase_at(c.ns);
    EXPECT_EQ(p.text_on, c.text_on) << c.ns;
    EXPECT_EQ(p.cursor_on, c.cursor_on) << c.ns;
  }
}

TEST(Blink, NextFlipIsTheFirstInstantOfTheNextPhase) {
  const struct {
    std::int64_t ns, next;
  } cases[] = {{0, frame_ns(8)},
               {frame_ns(8) - 1, frame_ns(8)},
               {frame_ns(8), frame_ns(16)},
               {-1, 0},
               {-114'285'715, -114'285'714},  // from frame -9 to frame -8
               {-114'285'714, 0},
               {1'000'000'000'000'000'000, 1'000'000'000'000'000'000 + frame_ns(8)}};
  for (const auto& c : cases) EXPECT_EQ(next_blink_flip_ns(c.ns), c.next) << c.ns;

  // At random times the phase holds until the flip and changes exactly there.
  std::mt19937_64 random(70);
  std::uniform_int_distribution<std::int64_t> when(-5'000'000'000, 5'000'000'000);
  for (int i = 0; i < 2000; ++i) {
    const std::int64_t t = when(random);
    const std::int64_t flip = next_blink_flip_ns(t);
    ASSERT_GT(flip, t);
    ASSERT_LE(flip - t, frame_ns(8) + 1) << t;
    EXPECT_EQ(blink_phase_at(flip - 1), blink_phase_at(t)) << t;
    EXPECT_NE(blink_phase_at(flip), blink_phase_at(t)) << t;
  }
}

}  // namespace
}  // namespace vx
