/*
 * Passes the machine's file, clock and sleep calls on to the POSIX functions, and puts /dev/null
 * on standard descriptors found closed.
 */
#include "machines/posix/native_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "machines/posix/posix_clock.h"
#include "machines/posix/posix_files.h"

namespace vx::posix {

void fill_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the ones below are open.
    const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // If filling a lower number failed, this open can land there instead of on `fd`, and must not
    // stay with the wrong access mode.
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

std::uint64_t NativeMachine::seed() { return clock_seed(); }

// The posix:: is needed: the bare name would find this member first and call itself without end.
StoredFile NativeMachine::read_file(const std::string& name) { return posix::read_file(name); }

bool NativeMachine::replace_file(const std::string& name, std::string_view bytes, std::string& reason) {
  return posix::replace_file(name, bytes, reason);
}

bool NativeMachine::update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
  return posix::update_file(name, update, reason);
}

std::int64_t NativeMachine::read_clock_ns() { return monotonic_ns(); }

void NativeMachine::sleep_for_ns(std::int64_t ns) { sleep_ns(ns); }

}  // namespace vx::posix
