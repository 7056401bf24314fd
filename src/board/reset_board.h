#pragma once
// Laying out the empty well.

#include "game/board.h"

namespace vx {

// Empties rows 1..20, lays the floor rows 21 and 22, and zeroes every count.
void reset_board(Board& board, RowFill& row_fill);

}  // namespace vx
