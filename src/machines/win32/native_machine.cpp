/*
 * Connects the machine interface to the Windows file, clock and sleep functions; the only state it
 * keeps is the timer held along with a device.
 */
#include "machines/win32/native_machine.h"

#include <windows.h>

#include "machines/win32/win32_files.h"

namespace vx::win32 {

std::uint64_t NativeMachine::seed() { return clock_seed(); }

// The win32:: matters: the bare name would find this method and call itself.
StoredFile NativeMachine::read_file(const std::string& name) { return win32::read_file(name); }

bool NativeMachine::replace_file(const std::string& name, std::string_view bytes, std::string& reason) {
  return win32::replace_file(name, bytes, reason);
}

bool NativeMachine::update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
  return win32::update_file(name, update, reason);
}

// Whole milliseconds, rounded up: never less than asked.
void NativeMachine::sleep_for_ns(std::int64_t ns) { ::Sleep(wait_ms(ns, 0, kNoDeadline)); }

// Destroying the FineTimer ends its effect; a repeated true replaces the timer already there.
void NativeMachine::device_held(bool held) {
  if (held) {
    timer_.emplace();
  } else {
    timer_.reset();
  }
}

}  // namespace vx::win32
