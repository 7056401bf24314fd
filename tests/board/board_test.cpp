/*
 * Dirties a well, resets it, and checks the cells, the floor and the counts, then checks how Board
 * columns map to screen columns.
 */
#include "board/reset_board.h"
#include "game/board.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(Board, ResetEmptiesTheWellLaysTheFloorAndZeroesEveryCount) {
  Board board;
  RowFill fill;
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    fill(row) = 7;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) board.at(col, row) = 5;
  }
  reset_board(board, fill);
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    EXPECT_EQ(fill(row), 0) << row;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) {
      EXPECT_EQ(board.at(col, row), row >= 21 ? 1 : 0) << col << "," << row;
    }
  }
}

TEST(Board, WellColumnsMapToScreenColumns30To49) {
  EXPECT_EQ(cell_screen_column(35), 30);
  // A cell is two characters wide: column 44 starts at 30 + 2 * 9 = 48, so + 1 is its right half.
  EXPECT_EQ(cell_screen_column(44) + 1, 49);
}

}  // namespace
}  // namespace vx
