#pragma once
// The rules of the controls a player holds, once for every machine: which
// key a press gives, the repeat of a held control as a PC keyboard repeats
// a held key, what ends that repeat, and the marks of a controller's stick.
// Pure: the window hands it its controllers' events, the page its own keys
// on view, its gamepads and its keyboard, each in the terms below; the keys
// go into the machine's KeyQueue, which drops those it has no room for.
//
// A game controller in the standard layout gives:
//
//   d-pad left / right, left stick left / right   cursor left / right
//   d-pad up, south button (A)                    cursor up (rotate)
//   east button (B)                               space (drop)
//   Start                                         Enter
//   Back                                          Escape
//
// except that while the game waits for a yes or a no (Awaited::kYesNo, and
// the erase question's line) the south button gives Y and the east one N.
//
// Left, right and rotate repeat while held, on a controller or on a key of
// the machine's own (the page's buttons): the first repeat half a second
// after the press, then about 11 a second. Only the control pressed last
// repeats, and its repeat ends when it is let go, when anything else gives
// a key (another control, a key typed), when its controller is unplugged,
// and when what the game waits for changes (a key held through the end of
// play does not run on into the name).

#include <cstdint>
#include <string>
#include <vector>

#include "console/machine.h"

namespace vx {

// The controls of a controller in the standard layout, and the two ways of
// its left stick.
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
// While the game waits for `awaited`.
PadKey pad_key(PadControl control, Awaited awaited);

// Whether `key`, held down on a control, repeats: cursor left, right and up.
bool repeats_when_held(const std::string& key);

inline constexpr std::int64_t kRepeatDelayNs = 500'000'000;
inline constexpr std::int64_t kRepeatPeriodNs = 1'000'000'000 / 11;

// A stick's axis runs from -32768 to 32767 (kStickTravel each way). A way
// counts as pressed from half of its travel on and as let go below two
// fifths of it, so that a stick resting near the mark does not chatter.
inline constexpr int kStickTravel = 32767;
inline constexpr int kStickPressed = 16384;
inline constexpr int kStickReleased = 13107;

// The controls held on every controller plugged in (each known by a number
// of 0 or more of the machine's choosing) and on the machine's own keys, and the repeat
// they make. Times are nanoseconds on the machine's clock. Each call that
// may give keys appends them to `keys` and returns how many it gave (a key
// the queue has no room for is dropped, as typed keys are).
class Controls {
 public:
  // The game waits for `what` from now on: a repeat running ends, and the
  // controllers' buttons give what answers it.
  void awaiting(Awaited what);
  Awaited awaited() const { return awaited_; }

  // A control of controller `pad` went down or up.
  int press(int pad, PadControl control, std::int64_t now, KeyQueue& keys);
  void release(int pad, PadControl control);
  // The left stick's horizontal axis of controller `pad` now reads `value`:
  // a press or a release of kStickLeft or kStickRight when it crosses the
  // marks above.
  int stick_x(int pad, int value, std::int64_t now, KeyQueue& keys);
  // The controller was unplugged: whatever it held is let go.
  void unplugged(int pad);

  // One of the machine's own keys (a button on the page) went down giving
  // `key`, or was let go.
  int hold(const std::string& key, std::int64_t now, KeyQueue& keys);
  void let_go(const std::string& key);

  // A key typed on a keyboard, which repeats its own keys: it ends the
  // repeat of a held control.
  int typed(const std::string& key, KeyQueue& keys);

  // When the held control gives its next key: Machine::kNoDeadline while
  // none repeats, so that nothing needs to wake for it.
  std::int64_t next_repeat() const { return repeating_ ? next_due_ : Machine::kNoDeadline; }
  // The repeat due by `now`, if any. One key at most: after a late wake the
  // repeat goes on from `now` rather than making up the keys it missed.
  int repeat(std::int64_t now, KeyQueue& keys);

 private:
  // Who holds the repeat: a controller's control, or a key of the machine's
  // own (pad kOwnKeys).
  static constexpr int kOwnKeys = -1;
  struct Stick {
    int pad;
    int way;  // -1 left, 0 at rest, 1 right
  };
  Stick& stick(int pad);
  // `key` given by a press of `control` on `pad` (or of one of the
  // machine's own keys): it repeats or not, and ends the repeat before it.
  int give(int pad, PadControl control, const std::string& key, std::int64_t now, KeyQueue& keys);

  Awaited awaited_ = Awaited::kNothing;
  bool repeating_ = false;
  int repeat_pad_ = 0;
  PadControl repeat_control_ = PadControl::kOther;
  std::string repeat_key_;
  std::int64_t next_due_ = 0;
  std::vector<Stick> sticks_;
};

}  // namespace vx
