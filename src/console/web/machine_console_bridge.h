/*
 * Forwards the hooks of ModelConsole to a Machine, lending it the inherited screen_ and keys_
 * where a call needs them.
 */
#pragma once
// A Console over a Machine, until the one concrete Console lands.

#include "console/machine.h"
#include "console/model_console.h"

namespace vx::web {

class MachineConsole final : public ModelConsole {
 public:
  // Only a reference is kept, so the machine must outlive this console.
  explicit MachineConsole(Machine& machine) : machine_(machine) {}
  void hold_frame() override { machine_.hold(screen_); }

 protected:
  std::int64_t now_ns() override { return machine_.now_ns(); }
  void wait_until(std::int64_t deadline, bool wake_on_key) override {
    // keys_ goes along so that the machine can queue keys during the wait.
    machine_.wait(deadline, wake_on_key, screen_, keys_);
  }
  void pump_keys() override { machine_.take_keys(keys_); }
  void tone_queued(const Tone& tone) override { machine_.sound(tone); }
  std::uint64_t clock_seed() override { return machine_.seed(); }
  int passes_per_wake() const override { return 10; }

 private:
  Machine& machine_;
};

}  // namespace vx::web
