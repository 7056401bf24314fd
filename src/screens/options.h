#pragma once
// The options screen: skill level, initial junk rows and the erase answer.

#include "game/game.h"

namespace vx {

void run_options_screen(Game& game);

}  // namespace vx
