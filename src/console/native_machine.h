#pragma once
// What the native machines share on every system (the terminal and the
// window on Linux, the console and the window on Windows): one device open
// at a time, given back by std::exit from anywhere; the machine's clock,
// which starts as the device is taken; sleeps that only pass their time
// once the device is given back; and the end of a program whose device is
// closed under it. The clock, the sleep and the files are each system's own
// (posix/native_machine.h, win32/native_machine.h).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "console/machine.h"

namespace vx {

// Before a device is taken: false, with "VIRXANEL has `what` open already"
// in `error`, while a machine holds one.
bool may_open(const char* what, std::string& error);

class NativeMachine : public DeviceMachine {
 public:
  // The exit status of a program whose terminal hung up (128 + SIGHUP); a
  // game whose window or console is closed ends with it too.
  static constexpr int kClosedStatus = 129;

  NativeMachine() = default;
  // It holds a device: there is one of it.
  NativeMachine(const NativeMachine&) = delete;
  NativeMachine& operator=(const NativeMachine&) = delete;

  // The time since the device was taken.
  std::int64_t now_ns() override { return read_clock_ns() - opened_at_; }

 protected:
  // The device is taken: std::exit gives it back from now on, and the
  // machine's clock starts.
  void opened();
  // It has been given back.
  void closed();
  bool is_open() const { return open_; }
  // The system's clock (read_clock_ns()) when the device was taken.
  std::int64_t opened_at() const { return opened_at_; }
  // A sleep once the device is given back: nothing is shown or read any
  // more, time still passes (a second at a time without a deadline).
  void sleep_closed(std::int64_t deadline);
  // The device was closed under the game (its window closed): end at once,
  // as a hang-up ends the game in a terminal. The high-score file is only
  // ever replaced whole, so nothing is left half-saved.
  [[noreturn]] void end_by_closing();

 private:
  // The system's monotonic clock, in nanoseconds.
  virtual std::int64_t read_clock_ns() = 0;
  // Sleeps for `ns` nanoseconds (more than 0).
  virtual void sleep_for_ns(std::int64_t ns) = 0;
  // The device has just been taken (true) or given back (false): what the
  // system keeps for as long as a device is held.
  virtual void device_held(bool /*held*/) {}

  bool open_ = false;
  std::int64_t opened_at_ = 0;
};

// The one shape of opening a native machine: while no machine holds a
// device, a new M (made from `args`) takes its device (`what`) with
// M::start(error); nullptr, with the one-line reason in `error`, when it
// cannot.
template <class M, class... Args>
std::unique_ptr<DeviceMachine> open_machine(const char* what, std::string& error, Args&&... args) {
  if (!may_open(what, error)) return nullptr;
  auto machine = std::make_unique<M>(std::forward<Args>(args)...);
  if (!machine->start(error)) return nullptr;
  return machine;
}

}  // namespace vx
