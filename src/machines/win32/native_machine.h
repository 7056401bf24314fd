#pragma once
// What the Windows machines (the console, the window) share: the
// high-score file on disk (its updates under its folder's lock), a seed from the clocks, one device open at a time
// (given back by std::exit from anywhere), the scheduler's timer at a
// millisecond while it is open, and sleeps that only pass their time once
// the device is given back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/machine.h"
#include "machines/win32/win32_clock.h"

namespace vx::win32 {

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
  std::int64_t now_ns() override { return monotonic_ns() - opened_at_; }

 protected:
  // Before the device is taken: false, with "VIRXANEL has `what` open
  // already" in `error`, while another machine holds one.
  bool may_open(const char* what, std::string& error);
  // The device is taken: std::exit gives it back from now on, and the
  // machine's clock starts.
  void opened();
  // It has been given back.
  void closed();
  bool is_open() const { return open_; }
  // The performance counter's reading when the device was taken.
  std::int64_t opened_at() const { return opened_at_; }
  // A sleep once the device is given back: nothing is shown or read any
  // more, time still passes (a second at a time without a deadline).
  void sleep_closed(std::int64_t deadline);

 private:
  bool open_ = false;
  std::int64_t opened_at_ = 0;
  std::optional<FineTimer> timer_;
};

// The one shape of opening a machine: a new M (made from `args`) takes its
// device with M::start(error); nullptr, with the one-line reason in
// `error`, when it cannot.
template <class M, class... Args>
std::unique_ptr<DeviceMachine> open_machine(std::string& error, Args&&... args) {
  auto machine = std::make_unique<M>(std::forward<Args>(args)...);
  if (!machine->start(error)) return nullptr;
  return machine;
}

}  // namespace vx::win32
