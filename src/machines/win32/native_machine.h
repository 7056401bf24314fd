#pragma once
// What the Windows machines (the console, the window) share, beside what
// every native machine shares (console/native_machine.h): the high-score
// file on disk (its updates under its folder's lock), a seed from the
// clocks, the performance counter and the system's sleeps, and the
// scheduler's timer at a millisecond while a device is held.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/machine.h"
#include "console/native_machine.h"
#include "machines/win32/win32_clock.h"

namespace vx::win32 {

class NativeMachine : public vx::NativeMachine {
 public:
  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override;

 private:
  std::int64_t read_clock_ns() override { return monotonic_ns(); }
  void sleep_for_ns(std::int64_t ns) override;
  void device_held(bool held) override;

  std::optional<FineTimer> timer_;
};

}  // namespace vx::win32
