#pragma once
// The Windows console machine: the game's 80x25 screen in a console screen
// buffer of its own, in the sixteen text-mode colours, keys from the
// console's input with their virtual-key codes, sound through waveOut, time
// from the performance counter, the high-score file on disk.

#include <memory>
#include <string>

#include "console/machine.h"

namespace vx {

// Takes over the console of standard input and output: a screen buffer of
// its own made active, the input's modes set for single keys. nullptr and a
// one-line reason in `error` when there is no console. Its title is
// "VIRXANEL", the status line (Machine::show_status) after the name. Closing (or
// std::exit, Ctrl-C, Ctrl-Break, closing the console, a crash) gives the
// console back as it was: its own screen buffer, modes, title and palette.
// Ctrl-C and Ctrl-Break end the program with status 130, closing the console
// (or logging off) with 129, as SIGINT and a hang-up end it on Linux.
std::unique_ptr<DeviceMachine> open_console_machine(std::string& error);

}  // namespace vx
