/*
 * Remembers the one open machine and closes it from an exit handler, registered once at the first
 * claim.
 */
#include "console/exit_close.h"

#include <cstdlib>

namespace vx {

namespace {

DeviceMachine* g_open = nullptr;

void close_open_machine() {
  if (DeviceMachine* machine = g_open) {
    // Cleared before close, so a forget_at_exit made during it finds nothing left to forget.
    g_open = nullptr;
    machine->close();
  }
}

}  // namespace

bool close_at_exit(DeviceMachine& machine) {
  if (g_open != nullptr && g_open != &machine) return false;
  static const bool registered = std::atexit(close_open_machine) == 0;
  (void)registered;
  g_open = &machine;
  return true;
}

void forget_at_exit(DeviceMachine& machine) {
  if (g_open == &machine) g_open = nullptr;
}

DeviceMachine* closed_at_exit() { return g_open; }

}  // namespace vx
