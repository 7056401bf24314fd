#include "console/sped_up_machine.h"

#include <algorithm>

namespace vx {

bool SpedUpMachine::valid_speed(int speed) { return std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) != std::end(kSpeeds); }

SpedUpMachine::SpedUpMachine(Machine& inner, int speed)
    : ForwardingMachine(inner), speed_(std::max(speed, 1)), start_(inner.now_ns()) {}

void SpedUpMachine::set_speed(int speed) {
  base_ = now_ns();
  start_ = inner_.now_ns();
  speed_ = std::max(speed, 1);
}

std::int64_t SpedUpMachine::now_ns() { return base_ + (inner_.now_ns() - start_) * speed_; }

void SpedUpMachine::sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) {
  // The inner clock's moment at which this one reaches `deadline`, rounded
  // up so that the sleep never ends before it.
  const std::int64_t inner =
      deadline == kNoDeadline ? kNoDeadline : start_ + (std::max<std::int64_t>(deadline - base_, 0) + speed_ - 1) / speed_;
  inner_.sleep_until(inner, wake_on_key, keys);
}

void SpedUpMachine::sound(const Tone& tone) {
  if (speed_ == 1) inner_.sound(tone);
}

}  // namespace vx
