/*
 * Ties taking and giving back a device to its registration for exit, which may_open() consults so
 * that a second device is refused while one is held.
 */
#include "console/native_machine.h"

#include <cstdlib>

#include "console/exit_close.h"

namespace vx {

bool may_open(const char* what, std::string& error) {
  if (closed_at_exit() != nullptr) {
    error = std::string("VIRXANEL has ") + what + " open already";
    return false;
  }
  return true;
}

void NativeMachine::opened() {
  opened_at_ = read_clock_ns();
  open_ = true;
  device_held(true);
  close_at_exit(*this);
}

void NativeMachine::closed() {
  open_ = false;
  device_held(false);
  forget_at_exit(*this);
}

void NativeMachine::sleep_closed(std::int64_t deadline) {
  const std::int64_t now = now_ns();
  // A deadline already reached returns at once; for kNoDeadline the sleep is one second, not the
  // difference.
  if (now < deadline) sleep_for_ns(deadline == kNoDeadline ? 1'000'000'000 : deadline - now);
}

void NativeMachine::end_by_closing() {
  close();
  std::exit(kClosedStatus);
}

}  // namespace vx
