#pragma once
// What a machine is told to show: the screen model, the cursor of the line
// being typed and the phase of the blinking, as text mode blinks. Pure: the
// caller gives the time.

#include <cstdint>

#include "console/screen.h"

namespace vx {

// Where the typing cursor is, counted from 1. A position off the screen
// shows nothing. It is drawn in `colour` (0..15), or in its cell's
// foreground colour when that is -1.
struct Cursor {
  bool visible = false;
  int row = 1;
  int col = 1;
  int colour = -1;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// The cursor of the screen model: shown while a line is typed, where the next
// typed character goes, in the colour it will be typed in (so that it shows
// even over a cell whose own colours hide it).
Cursor cursor_of(const Screen& screen);

// Text mode counts 70 frames a second. Text in a blinking colour (fg 16..31)
// shows for 16 frames and hides for 16; the cursor shows for 8 and hides
// for 8. Both start shown at time 0.
inline constexpr std::int64_t kBlinkFramesPerSecond = 70;
inline constexpr std::int64_t kTextBlinkFrames = 16;
inline constexpr std::int64_t kCursorBlinkFrames = 8;

struct BlinkPhase {
  bool text_on = true;
  bool cursor_on = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// The phase at a time in nanoseconds (any clock, negative times too).
BlinkPhase blink_phase_at(std::int64_t ns);

// The first time after `ns` at which the phase differs from the one at `ns`.
std::int64_t next_blink_flip_ns(std::int64_t ns);

// Whether some cell of the screen has a blinking colour (fg 16..31).
bool has_blinking_cell(const Screen& screen);

// One picture to show: `screen` as it is now, its cursor, and the blink
// phase at the moment it is shown. `held`: it must stay on view until the
// program's next wait has ended (a drawing that is erased again before then
// is still seen).
struct View {
  const Screen& screen;
  Cursor cursor;
  BlinkPhase phase;
  bool held = false;
};

}  // namespace vx
