#pragma once
// The score and level in the top-left corner of the game screen.

#include "game/game.h"

namespace vx {

// Writes "SCORE = " and "LEVEL = " with their numbers on rows 1 and 2.
void show_score_level(Game& game);

}  // namespace vx
