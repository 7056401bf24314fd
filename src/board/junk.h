#pragma once
// Junk rows: a random row pushed in at the bottom of the well.

#include "game/game.h"

namespace vx {

// Lays one junk row with a chance of state.junk_density tenths per cell.
void lay_junk_row(Game& game);

}  // namespace vx
