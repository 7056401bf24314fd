#pragma once
// What the native machines (the terminal, the window) share on a POSIX
// system: the high-score file on disk, a seed from the clock, one device
// open at a time (given back by std::exit from anywhere), the standard
// descriptors kept out of the way of what they open, and sleeps that only
// pass their time once the device is given back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/machine.h"

namespace vx::posix {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that nothing opened later takes its number: a connection or pipe there
// would get what is written to standard error, and the sound output points
// descriptor 2 at /dev/null for a while as it opens the device.
void fill_closed_standard_streams();

// Before a device is taken: false, with "VIRXANEL has `what` open already"
// in `error`, while a machine holds one. Fills the closed standard
// descriptors.
bool may_open(const char* what, std::string& error);

class NativeMachine : public DeviceMachine {
 public:
  NativeMachine() = default;
  // It holds a device: there is one of it.
  NativeMachine(const NativeMachine&) = delete;
  NativeMachine& operator=(const NativeMachine&) = delete;

  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override;

 protected:
  // The device is taken: std::exit gives it back from now on, and the
  // machine's clock starts.
  void opened();
  // It has been given back.
  void closed();
  bool is_open() const { return open_; }
  // The monotonic clock's reading when the device was taken.
  std::int64_t opened_at() const { return opened_at_; }
  // A sleep once the device is given back: nothing is shown or read any
  // more, time still passes (a second at a time without a deadline).
  void sleep_closed(std::int64_t deadline);

 private:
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

}  // namespace vx::posix
