#pragma once
// The one machine that holds the terminal or a display, given back by
// std::exit from anywhere while it is open: an end by a signal, a lost
// display, an error deep in a library. Every device machine registers here,
// once, as it opens.

#include "console/machine.h"

namespace vx {

// Makes `machine` the one that std::exit closes. False when another one is
// open already (the program holds one device at a time).
bool close_at_exit(DeviceMachine& machine);

// `machine` has been closed: std::exit leaves it alone.
void forget_at_exit(DeviceMachine& machine);

// The machine that std::exit would close now, or nullptr.
DeviceMachine* closed_at_exit();

}  // namespace vx
