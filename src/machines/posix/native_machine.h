#pragma once
// What the native machines (the terminal, the window) share on a POSIX
// system, beside what every native machine shares (console/native_machine.h):
// the high-score file on disk, a seed from the clock, the POSIX clock and its
// sleeps, and the standard descriptors kept out of the way of what they open.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/machine.h"
#include "console/native_machine.h"

namespace vx::posix {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that nothing opened later takes its number: a connection or pipe there
// would get what is written to standard error, and the sound output points
// descriptor 2 at /dev/null for a while as it opens the device.
void fill_closed_standard_streams();

class NativeMachine : public vx::NativeMachine {
 public:
  // Made only once no machine holds a device (open_machine): fills the
  // closed standard descriptors first.
  NativeMachine() { fill_closed_standard_streams(); }

  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override;

 private:
  std::int64_t read_clock_ns() override;
  void sleep_for_ns(std::int64_t ns) override;
};

}  // namespace vx::posix
