/*
 * Turns controller presses, stick movements, the machine's own keys and typed keys into game keys
 * in a KeyQueue, and keeps the single repeat of a held key. Controller presses, stick crossings
 * and own keys all end in give, which restarts or stops the repeat; repeat then hands out the kept
 * key once next_due_ is reached. Each way of letting go first checks that it names the holder of
 * the repeat, so releasing an older control leaves a newer one repeating.
 */
#include "console/controls.h"

#include <algorithm>

#include "console/keys.h"

namespace vx {

namespace {

// Whether the game waits for a yes or a no: a controller's buttons give them.
bool asks_yes_or_no(Awaited awaited) { return awaited == Awaited::kYesNo || awaited == Awaited::kEraseAnswer; }

}  // namespace

bool repeats_when_held(const std::string& key) { return key == keys::kLeft || key == keys::kRight || key == keys::kUp; }

PadKey pad_key(PadControl control, Awaited awaited) {
  std::string key;
  switch (control) {
    case PadControl::kDpadLeft:
    case PadControl::kStickLeft: key = keys::kLeft; break;
    case PadControl::kDpadRight:
    case PadControl::kStickRight: key = keys::kRight; break;
    case PadControl::kDpadUp: key = keys::kUp; break;
    case PadControl::kSouth: key = asks_yes_or_no(awaited) ? "Y" : keys::kUp; break;
    case PadControl::kEast: key = asks_yes_or_no(awaited) ? "N" : keys::kSpace; break;
    case PadControl::kStart: key = keys::kEnter; break;
    case PadControl::kBack: key = keys::kEscape; break;
    case PadControl::kDpadDown:
    case PadControl::kWest:
    case PadControl::kNorth:
    case PadControl::kOther: break;
  }
  return {key, repeats_when_held(key)};
}

void Controls::awaiting(Awaited what) {
  // Being told the same state again leaves a running repeat alone.
  if (what != awaited_) repeating_ = false;
  awaited_ = what;
}

int Controls::give(int pad, PadControl control, const std::string& key, std::int64_t now, KeyQueue& keys) {
  // A control that gives no key is like Shift on a keyboard: it leaves the
  // repeat alone.
  if (key.empty()) return 0;
  // A key that does not repeat still ends the repeat before it: space pressed while left is held
  // stops the left.
  repeating_ = repeats_when_held(key);
  if (repeating_) {
    repeat_pad_ = pad;
    repeat_control_ = control;
    repeat_key_ = key;
    next_due_ = now + kRepeatDelayNs;
  }
  // The repeat is armed even when the queue is full and this first key is dropped.
  return keys.push_back(key) ? 1 : 0;
}

int Controls::press(int pad, PadControl control, std::int64_t now, KeyQueue& keys) {
  return give(pad, control, pad_key(control, awaited_).key, now, keys);
}

void Controls::release(int pad, PadControl control) {
  if (repeating_ && repeat_pad_ == pad && repeat_control_ == control) repeating_ = false;
}

// kOwnKeys is -1 and controllers count from 0, so no controller's release or unplugging can end
// this repeat.
int Controls::hold(const std::string& key, std::int64_t now, KeyQueue& keys) {
  return give(kOwnKeys, PadControl::kOther, key, now, keys);
}

void Controls::let_go(const std::string& key) {
  if (repeating_ && repeat_pad_ == kOwnKeys && repeat_key_ == key) repeating_ = false;
}

int Controls::typed(const std::string& key, KeyQueue& keys) {
  if (key.empty()) return 0;
  repeating_ = false;
  return keys.push_back(key) ? 1 : 0;
}

// The reference points into sticks_, so it holds only until a stick is added or erased.
Controls::Stick& Controls::stick(int pad) {
  for (Stick& s : sticks_)
    if (s.pad == pad) return s;
  return sticks_.emplace_back(Stick{pad, 0});
}

int Controls::stick_x(int pad, int value, std::int64_t now, KeyQueue& keys) {
  Stick& s = stick(pad);
  int way = s.way;
  // Between the two marks the way stays as it was: 15000 does nothing to a stick at rest but keeps
  // one already right, which lets go at 13106. A jump from 20000 to -20000 goes straight from
  // right to left.
  if (value <= -kStickPressed) {
    way = -1;
  } else if (value >= kStickPressed) {
    way = 1;
  } else if ((s.way < 0 && value > -kStickReleased) || (s.way > 0 && value < kStickReleased)) {
    way = 0;
  }
  if (way == s.way) return 0;
  const PadControl was = s.way < 0 ? PadControl::kStickLeft : PadControl::kStickRight;
  if (s.way != 0) release(pad, was);
  s.way = way;
  if (way == 0) return 0;
  return press(pad, way < 0 ? PadControl::kStickLeft : PadControl::kStickRight, now, keys);
}

void Controls::unplugged(int pad) {
  if (repeating_ && repeat_pad_ == pad) repeating_ = false;
  // Forgetting the mark lets a controller that gets this number again start at rest.
  std::erase_if(sticks_, [pad](const Stick& s) { return s.pad == pad; });
}

int Controls::repeat(std::int64_t now, KeyQueue& keys) {
  if (!repeating_ || now < next_due_) return 0;
  // Counting from the due time keeps the rate steady: due at 500 ms and woken at 505, the next is
  // at about 591. Woken at 700, that has passed, so the next is at about 791.
  next_due_ += kRepeatPeriodNs;
  if (next_due_ <= now) next_due_ = now + kRepeatPeriodNs;
  return keys.push_back(repeat_key_) ? 1 : 0;
}

}  // namespace vx
