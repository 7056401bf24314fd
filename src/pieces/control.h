#pragma once
// One fall interval: fall_polls passes that poll the keyboard and move,
// rotate or drop the falling piece.

#include "game/game.h"

namespace vx {

// Runs one interval. Escape sets state.escape_pressed and returns at once.
void control_loop(Game& game);

}  // namespace vx
