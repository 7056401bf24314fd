#pragma once
// Entering a new high score at the end of a game.

#include "game/game.h"

namespace vx {

// Places the score, asks for the name, redraws the table and saves it.
void enter_new_high_score(Game& game);

}  // namespace vx
