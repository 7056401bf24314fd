#pragma once
// A machine that sounds nothing (--mute): every tone is dropped on its way
// to the machine below, whose audio output is then never asked to play one.
// The tones still keep their time in the Console's tone queue above it, so
// the game runs exactly as it does with sound.

#include "console/machine.h"

namespace vx {

class MutedMachine : public ForwardingMachine {
 public:
  using ForwardingMachine::ForwardingMachine;
  void sound(const Tone&) override {}
};

}  // namespace vx
