#pragma once
// The red double-line frame of the well.

#include "game/game.h"

namespace vx {

// Draws the frame and blanks its inside; leaves red on black.
void draw_frame(Game& game);

}  // namespace vx
