/*
 * Overwrites each cell and count in one pass, leaving floor rows solid yet counted as 0.
 */
#include "board/reset_board.h"

namespace vx {

void reset_board(Board& board, RowFill& row_fill) {
  for (int row = kLastRow; row >= kFirstRow; --row) {
    row_fill(row) = 0;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) board.at(col, row) = row >= kFloorRow ? 1 : 0;
  }
}

}  // namespace vx
