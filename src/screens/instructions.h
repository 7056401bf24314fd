#pragma once
// The framed page of instructions shown once at start-up.

#include "game/game.h"

namespace vx {

// Draws the page and waits for a key, which it leaves pending.
void show_instructions(Game& game);

}  // namespace vx
