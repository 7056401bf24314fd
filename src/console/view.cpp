#include "console/view.h"

namespace vx {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// The text-mode frame counted at `ns`: floor(ns * 70 / 1e9), worked out in
// whole seconds first so that no product overflows.
constexpr std::int64_t frame_at(std::int64_t ns) {
  const std::int64_t seconds = floor_div(ns, kNsPerSecond);
  const std::int64_t rest = ns - seconds * kNsPerSecond;
  return seconds * kBlinkFramesPerSecond + rest * kBlinkFramesPerSecond / kNsPerSecond;
}

// The first nanosecond of a frame: the least t with frame_at(t) == frame.
constexpr std::int64_t frame_start(std::int64_t frame) {
  const std::int64_t seconds = floor_div(frame, kBlinkFramesPerSecond);
  const std::int64_t rest = frame - seconds * kBlinkFramesPerSecond;
  return seconds * kNsPerSecond + (rest * kNsPerSecond + kBlinkFramesPerSecond - 1) / kBlinkFramesPerSecond;
}

}  // namespace

Cursor cursor_of(const Screen& screen) {
  const auto [row, col] = screen.next_write_position();
  return {screen.cursor_visible(), row, col, screen.foreground() & 15};
}

BlinkPhase blink_phase_at(std::int64_t ns) {
  const std::int64_t frame = frame_at(ns);
  return {floor_mod(frame, 2 * kTextBlinkFrames) < kTextBlinkFrames,
          floor_mod(frame, 2 * kCursorBlinkFrames) < kCursorBlinkFrames};
}

std::int64_t next_blink_flip_ns(std::int64_t ns) {
  // Every text flip is also a cursor flip, so the phase changes exactly at
  // the multiples of the cursor's half period.
  const std::int64_t next_frame = (floor_div(frame_at(ns), kCursorBlinkFrames) + 1) * kCursorBlinkFrames;
  return frame_start(next_frame);
}

bool has_blinking_cell(const Screen& screen) {
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col)
      if ((screen.cell(row, col).fg & 16) != 0) return true;
  return false;
}

}  // namespace vx
