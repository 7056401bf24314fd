#include "machines/win32/native_machine.h"

#include <windows.h>

#include "console/exit_close.h"
#include "machines/win32/win32_files.h"

namespace vx::win32 {

std::uint64_t NativeMachine::seed() { return clock_seed(); }

StoredFile NativeMachine::read_file(const std::string& name) { return win32::read_file(name); }

bool NativeMachine::replace_file(const std::string& name, std::string_view bytes, std::string& reason) {
  return win32::replace_file(name, bytes, reason);
}

bool NativeMachine::update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
  return win32::update_file(name, update, reason);
}

bool NativeMachine::may_open(const char* what, std::string& error) {
  if (closed_at_exit() != nullptr) {
    error = std::string("VIRXANEL has ") + what + " open already";
    return false;
  }
  return true;
}

void NativeMachine::opened() {
  opened_at_ = monotonic_ns();
  open_ = true;
  timer_.emplace();
  close_at_exit(*this);
}

void NativeMachine::closed() {
  open_ = false;
  timer_.reset();
  forget_at_exit(*this);
}

void NativeMachine::sleep_closed(std::int64_t deadline) {
  const std::int64_t now = now_ns();
  if (now < deadline) ::Sleep(deadline == kNoDeadline ? 1000 : wait_ms(deadline, now, kNoDeadline));
}

}  // namespace vx::win32
