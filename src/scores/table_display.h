#pragma once
// The HIGH SCORES table beside the well.

#include "game/game.h"

namespace vx {

void draw_high_score_table(Game& game);

}  // namespace vx
