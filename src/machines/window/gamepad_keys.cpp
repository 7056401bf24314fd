/*
 * Turns button presses and stick readings into keys on the caller's queue. Both go through press,
 * which arms the one repeat that all pads share; release and unplugged end it only for the control
 * or pad that armed it. Nothing here reads a clock: held keys come again only as the caller calls
 * repeat.
 */
#include "machines/window/gamepad_keys.h"

#include <algorithm>

#include "console/keys.h"

namespace vx::window {

PadKey pad_key(PadControl control) {
  switch (control) {
    case PadControl::kDpadLeft:
    case PadControl::kStickLeft: return {keys::kLeft, true};
    case PadControl::kDpadRight:
    case PadControl::kStickRight: return {keys::kRight, true};
    case PadControl::kDpadUp:
    case PadControl::kSouth: return {keys::kUp, true};
    case PadControl::kEast: return {keys::kSpace, false};
    case PadControl::kStart: return {keys::kEnter, false};
    case PadControl::kBack: return {keys::kEscape, false};
    case PadControl::kDpadDown:
    case PadControl::kWest:
    case PadControl::kNorth:
    case PadControl::kOther: break;
  }
  return {};
}

int GamepadKeys::press(int pad, PadControl control, std::int64_t now, KeyQueue& keys) {
  const PadKey given = pad_key(control);
  // A control that gives no key is like Shift on a keyboard: it leaves the
  // repeat alone.
  if (given.key.empty()) return 0;
  repeating_ = given.repeats;
  if (repeating_) {
    repeat_pad_ = pad;
    repeat_control_ = control;
    repeat_key_ = given.key;
    next_due_ = now + kPadRepeatDelayNs;
  }
  // With the queue full this returns 0, yet the repeat stays armed.
  return keys.push_back(given.key) ? 1 : 0;
}

void GamepadKeys::release(int pad, PadControl control) {
  if (repeating_ && repeat_pad_ == pad && repeat_control_ == control) repeating_ = false;
}

// The reference holds until sticks_ next changes; press and release leave it alone.
GamepadKeys::Stick& GamepadKeys::stick(int pad) {
  for (Stick& s : sticks_)
    if (s.pad == pad) return s;
  return sticks_.emplace_back(Stick{pad, 0});
}

int GamepadKeys::stick_x(int pad, int value, std::int64_t now, KeyQueue& keys) {
  Stick& s = stick(pad);
  int way = s.way;
  // Between the two marks the old way stands: 15000 stays right after 20000, but from rest gives
  // nothing.
  if (value <= -kStickPressed) {
    way = -1;
  } else if (value >= kStickPressed) {
    way = 1;
  } else if ((s.way < 0 && value > -kStickReleased) || (s.way > 0 && value < kStickReleased)) {
    way = 0;
  }
  if (way == s.way) return 0;
  const PadControl was = s.way < 0 ? PadControl::kStickLeft : PadControl::kStickRight;
  // A jump from left straight to right passes no rest, so the old way is let go here.
  if (s.way != 0) release(pad, was);
  s.way = way;
  if (way == 0) return 0;
  return press(pad, way < 0 ? PadControl::kStickLeft : PadControl::kStickRight, now, keys);
}

void GamepadKeys::unplugged(int pad) {
  if (repeating_ && repeat_pad_ == pad) repeating_ = false;
  std::erase_if(sticks_, [pad](const Stick& s) { return s.pad == pad; });
}

int GamepadKeys::repeat(std::int64_t now, KeyQueue& keys) {
  if (!repeating_ || now < next_due_) return 0;
  next_due_ += kPadRepeatPeriodNs;
  // Due at 500 ms and called at 510, the next is due near 591; called at 700, near 791.
  if (next_due_ <= now) next_due_ = now + kPadRepeatPeriodNs;
  return keys.push_back(repeat_key_) ? 1 : 0;
}

}  // namespace vx::window
