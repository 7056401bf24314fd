#pragma once
// Fixing a landed piece into the Board and removing completed rows.

#include "game/game.h"

namespace vx {

// Writes the piece into the Board and RowFill, plays the landing tones,
// removes completed rows, sets piece_landed and takes the periodic junk step.
void fix_piece(Game& game);

// Flashes and collapses the rows of full_rows, top first, then counts the
// landing toward the next level.
void remove_full_rows(Game& game);

}  // namespace vx
