#pragma once
// What the page's player does, as the game's keys: the page hands over raw
// presses and releases (its keyboard's keys, its own buttons, its gamepads'
// buttons and sticks, as the browser reports them), and the rules of the
// controls (console/controls.h) make the keys, which wait here to be read,
// at most as many as the game's own queue holds. Pure, so it is tested
// without a browser.

#include <cstdint>
#include <vector>

#include "console/controls.h"
#include "console/machine.h"

namespace vx::web {

// The buttons of a gamepad in the browser's standard mapping, by their
// index in Gamepad.buttons; gamepad_buttons() packs them one bit each.
inline constexpr int kStandardButtons = 17;
PadControl standard_control(int button);

class PageInput {
 public:
  // A key of the keyboard, by its code (key_codes.h); the keyboard repeats
  // its own keys.
  int key(int code);
  // One of the page's own buttons, which gives the key of `code`, went down
  // or up.
  int button(int code, bool down, std::int64_t now);
  // Gamepad `pad` now holds the buttons of `pressed` (bit i: button i of
  // the standard mapping) and its left stick's horizontal axis reads `x`
  // (-1 to 1).
  int pad(int pad, std::uint32_t pressed, double x, std::int64_t now);
  // Gamepad `pad` is gone.
  void pad_gone(int pad);

  void awaiting(Awaited what) { controls_.awaiting(what); }

  std::int64_t next_repeat() const { return controls_.next_repeat(); }
  // Makes the repeat due by `now`, if any.
  int repeat(std::int64_t now) { return controls_.repeat(now, waiting_); }
  // Moves the keys waiting to be read into `keys` (those it has no room for
  // are dropped).
  void take(KeyQueue& keys);
  bool has_keys() const { return !waiting_.empty(); }

 private:
  struct Pad {
    int number;
    std::uint32_t pressed;
    int x;
  };
  Pad& known(int pad);

  Controls controls_;
  KeyQueue waiting_;
  std::vector<Pad> pads_;
};

}  // namespace vx::web
