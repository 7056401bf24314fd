#pragma once
// Drawing and erasing the falling piece on the screen (never the Board).

#include "game/game.h"

namespace vx {

// draw_mode 1 draws the piece in its colour on black; any other value erases
// it with two spaces per cell.
void draw_piece(Game& game);

}  // namespace vx
