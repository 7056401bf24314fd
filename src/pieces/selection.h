#pragma once
// Choosing the next piece: kind, orientation, colour and entry column, with
// no base kind repeated within four pieces in a row.

#include "game/game.h"

namespace vx {

// Sets piece_kind, piece_orient, piece_color, piece_col and piece_row = 1,
// and updates the RecentKinds.
void choose_next_piece(Game& game);

}  // namespace vx
