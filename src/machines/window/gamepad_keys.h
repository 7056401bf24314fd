#pragma once
// Game controllers as the game's keys: which control gives which key, and
// the repeat of a held one, as a PC keyboard repeats a held key. Pure,
// tested without a display; SDL's controller events are mapped onto
// PadControl where they are read.
//
//   d-pad left / right, left stick left / right   cursor left / right
//   d-pad up, south button (A)                    cursor up (rotate)
//   east button (B)                               space (drop)
//   Start                                         Enter
//   Back                                          Escape
//
// Left, right and rotate repeat while held: the first repeat half a second
// after the press, then about 11 a second. As on a keyboard only the control
// pressed last repeats, and a press of another key ends its repeat.

#include <cstdint>
#include <string>
#include <vector>

#include "console/machine.h"

namespace vx::window {

// The controls of a controller in the standard layout (SDL's game
// controller buttons), and the two ways of the left stick.
enum class PadControl {
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kSouth,
  kEast,
  kWest,
  kNorth,
  kStart,
  kBack,
  kStickLeft,
  kStickRight,
  kOther,
};

// What pressing a control gives: the game's key ("" for none), and whether
// it repeats while held.
struct PadKey {
  std::string key;
  bool repeats = false;
};
PadKey pad_key(PadControl control);

inline constexpr std::int64_t kPadRepeatDelayNs = 500'000'000;
inline constexpr std::int64_t kPadRepeatPeriodNs = 1'000'000'000 / 11;

// The left stick's horizontal axis runs from -32768 to 32767. A way counts
// as pressed from half of its travel on and as let go below two fifths of
// it, so that a stick resting near the line does not chatter.
inline constexpr int kStickPressed = 16384;
inline constexpr int kStickReleased = 13107;

// The controls held on every controller plugged in, each controller known
// by a number of its own (SDL's instance id), and the repeat they make.
// Times are nanoseconds on the machine's clock. Each call appends the keys it
// gives to `keys` (dropped, as typed keys are, when the queue is full) and
// returns how many it gave.
class GamepadKeys {
 public:
  // A control went down or up.
  int press(int pad, PadControl control, std::int64_t now, KeyQueue& keys);
  void release(int pad, PadControl control);
  // The left stick's horizontal axis now reads `value`: a press or a release
  // of kStickLeft or kStickRight when it crosses the marks above.
  int stick_x(int pad, int value, std::int64_t now, KeyQueue& keys);
  // The controller was unplugged: whatever it held is let go.
  void unplugged(int pad);

  // When the held control gives its next key: kNoDeadline while none
  // repeats, so that nothing needs to wake for it.
  std::int64_t next_repeat() const { return repeating_ ? next_due_ : Machine::kNoDeadline; }
  // The repeat due by `now`, if any. One key at most: after a late wake the
  // repeat goes on from `now` rather than making up the keys it missed.
  int repeat(std::int64_t now, KeyQueue& keys);

 private:
  struct Stick {
    int pad;
    int way;  // -1 left, 0 at rest, 1 right
  };
  Stick& stick(int pad);

  bool repeating_ = false;
  int repeat_pad_ = 0;
  PadControl repeat_control_ = PadControl::kOther;
  std::string repeat_key_;
  std::int64_t next_due_ = 0;
  std::vector<Stick> sticks_;
};

}  // namespace vx::window
