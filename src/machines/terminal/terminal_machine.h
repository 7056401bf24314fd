#pragma once
// The terminal machine: the screen and keys through ncursesw, sound through
// SDL2 audio, time from the monotonic clock, the high-score file on disk.
// Ctrl-Z, a resize and a terminal too small for the screen are handled in
// here; time stands still while the game cannot be seen.

#include <memory>
#include <string>

#include "console/machine.h"

namespace vx {

// Takes over the terminal and opens the sound output (or plays silently
// when there is none). nullptr and a one-line reason in `error` when there
// is no usable terminal. Closing gives the terminal back as it was.
std::unique_ptr<DeviceMachine> open_terminal_machine(std::string& error);

}  // namespace vx
