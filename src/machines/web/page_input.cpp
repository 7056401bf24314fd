/*
 * Passes the page's raw key, button and gamepad reports to controls_, which puts the keys it makes
 * in waiting_ until take() empties it. A gamepad report is a full state, not a change, so pads_
 * remembers the last one for each pad and pad() acts on the differences. Times come from the
 * caller; no clock is read here.
 */
#include "machines/web/page_input.h"

#include <algorithm>
#include <cmath>

#include "machines/web/key_codes.h"

namespace vx::web {

PadControl standard_control(int button) {
  switch (button) {
    case 0: return PadControl::kSouth;
    case 1: return PadControl::kEast;
    case 2: return PadControl::kWest;
    case 3: return PadControl::kNorth;
    case 8: return PadControl::kBack;
    case 9: return PadControl::kStart;
    case 12: return PadControl::kDpadUp;
    case 13: return PadControl::kDpadDown;
    case 14: return PadControl::kDpadLeft;
    case 15: return PadControl::kDpadRight;
    default: return PadControl::kOther;  // shoulders, triggers, stick presses, the home button
  }
}

int PageInput::key(int code) { return controls_.typed(key_for_code(code), waiting_); }

int PageInput::button(int code, bool down, std::int64_t now) {
  const std::string key = key_for_code(code);
  if (!down) {
    controls_.let_go(key);
    return 0;
  }
  return controls_.hold(key, now, waiting_);
}

// A pad not seen before starts with nothing pressed and the stick at 0, so buttons already held in
// its first report count as presses. The reference lasts only until pads_ next grows or shrinks.
PageInput::Pad& PageInput::known(int pad) {
  for (Pad& p : pads_)
    if (p.number == pad) return p;
  return pads_.emplace_back(Pad{pad, 0, 0});
}

int PageInput::pad(int pad, std::uint32_t pressed, double x, std::int64_t now) {
  Pad& state = known(pad);
  int given = 0;
  // Let go first, then pressed: a control pressed in the same report as
  // another is let go is the one pressed last.
  for (int button = 0; button < kStandardButtons; ++button) {
    const std::uint32_t bit = std::uint32_t{1} << button;
    if ((state.pressed & bit) != 0 && (pressed & bit) == 0) controls_.release(pad, standard_control(button));
  }
  for (int button = 0; button < kStandardButtons; ++button) {
    const std::uint32_t bit = std::uint32_t{1} << button;
    if ((state.pressed & bit) == 0 && (pressed & bit) != 0)
      given += controls_.press(pad, standard_control(button), now, waiting_);
  }
  // Stored only after both loops have compared with the old state; the mask keeps the low 17 bits.
  state.pressed = pressed & ((std::uint32_t{1} << kStandardButtons) - 1);
  // A reading that is no number (a broken report) is the stick at rest.
  const double travel = std::isfinite(x) ? std::clamp(x, -1.0, 1.0) : 0.0;
  const int value = static_cast<int>(std::lround(travel * kStickTravel));
  // Movement that rounds to the same step is not passed on.
  if (value != state.x) {
    state.x = value;
    given += controls_.stick_x(pad, value, now, waiting_);
  }
  return given;
}

// With its state forgotten, a pad that returns under this number starts afresh.
void PageInput::pad_gone(int pad) {
  controls_.unplugged(pad);
  std::erase_if(pads_, [pad](const Pad& p) { return p.number == pad; });
}

void PageInput::take(KeyQueue& keys) {
  while (!waiting_.empty()) keys.push_back(waiting_.take_front());
}

}  // namespace vx::web
