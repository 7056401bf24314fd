#pragma once
// The terminal machine: the screen and keys through ncursesw, sound through
// SDL2 audio, time from the monotonic clock, the high-score file on disk.

#include <memory>
#include <string>

#include "console/machine.h"

namespace vx {

class TerminalMachine : public Machine {
 public:
  // Takes over the terminal and opens the sound output (or plays silently
  // when there is none). Returns nullptr and a one-line reason in `error`
  // when there is no usable terminal.
  static std::unique_ptr<TerminalMachine> open(std::string& error);

  // Gives the terminal back as it was; the destructor does it too.
  virtual void close() = 0;
};

}  // namespace vx
