#pragma once
// The real machine: the terminal through ncursesw, sound through SDL2 audio,
// time from the monotonic clock.

#include <memory>
#include <string>

#include "console/model_console.h"

namespace vx {

class TerminalConsole : public ModelConsole {
 public:
  // Takes over the terminal and opens the sound output (or plays silently
  // when there is none). Returns nullptr and a one-line reason in `error`
  // when there is no usable terminal.
  static std::unique_ptr<TerminalConsole> open(std::string& error);

  // Gives the terminal back as it was; the destructor does it too.
  virtual void close() = 0;
};

}  // namespace vx
