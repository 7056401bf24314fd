#pragma once
// A replay watched faster: the machine below it seen through a clock that
// runs `speed` times as fast. Every wait of the game, every pass, tick and
// pause, passes that much sooner, so a replay keeps its screens and ends on
// the same state at any speed. Tones are not passed on above the real
// speed: the speaker cannot play them faster.

#include <cstdint>

#include "console/machine.h"

namespace vx {

class SpedUpMachine : public ForwardingMachine {
 public:
  // The speeds a replay may be watched at.
  static constexpr int kSpeeds[] = {1, 2, 4, 8};
  static bool valid_speed(int speed);

  SpedUpMachine(Machine& inner, int speed);

  // Watches the rest of the replay at `speed`: the clock goes on from where
  // it stands, only faster or slower from now on. A sleep already begun may
  // end late or early; the waits above it sleep again where they must.
  void set_speed(int speed);
  int speed() const { return speed_; }

  std::int64_t now_ns() override;
  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override;
  void sound(const Tone& tone) override;

 private:
  int speed_;
  std::int64_t start_ = 0;  // the inner clock when the speed was last set
  std::int64_t base_ = 0;   // this clock then
};

}  // namespace vx
