// Found by the soak: a piece may come to rest while one of its cells lies on
// an occupied position (a new piece entering under an overhang is not
// detected at entry, since the fall test looks only at the lowest cell of
// each column). Fixing such a piece must keep RowFill equal to the cells
// really in each row; counting the covered cell twice lets a row with a hole
// pass for full and vanish, or a full row count 11 and never clear.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "pieces/load_shapes.h"
#include "board/reset_board.h"
#include "game/game.h"
#include "game/board.h"
#include "board/rows.h"
#include "game/shape_table.h"
#include "test_console.h"

namespace vx {
namespace {

int cells_in_row(const Game& game, int row) {
  int n = 0;
  for (int col = kFirstColumn; col <= kLastColumn; ++col) n += game.board.at(col, row) != 0;
  return n;
}

void occupy(Game& game, int col, int row) {
  if (game.board.at(col, row) == 0) ++game.row_fill(row);
  game.board.at(col, row) = 9;
}

struct OverlapCase {
  const char* name;
  const char* what;
  int others_in_row;  // cells laid beside the covered one, from column 43 leftwards
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapLanding : public testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapLanding, RowFillCountsEachCellOnce) {
  TestConsole con;
  Game game(con);
  load_shapes(game.shapes);
  reset_board(game.board, game.row_fill);
  GameState& s = game.state;
  // The upright straight piece in column 44, one cell a row; its lowest
  // cell rests on the floor and its top cell covers an occupied cell.
  s.piece_kind = 3;
  s.piece_orient = 1;
  s.piece_color = 4;
  s.piece_col = 43;
  s.full_count = 0;
  int top = kLastRow, bottom = kFirstRow;
  for (int cell = 1; cell <= 4; ++cell) {
    top = std::min(top, int{game.shapes.dy(3, 1, cell)});
    bottom = std::max(bottom, int{game.shapes.dy(3, 1, cell)});
  }
  s.piece_row = static_cast<std::int16_t>(kFloorRow - 1 - bottom);
  const int row = s.piece_row + top;
  occupy(game, kLastColumn, row);
  for (int i = 1; i <= GetParam().others_in_row; ++i) occupy(game, kLastColumn - i, row);

  fix_piece(game);

  for (int r = kFirstRow; r < kFloorRow; ++r)
    EXPECT_EQ(game.row_fill(r), cells_in_row(game, r)) << GetParam().what << ": row " << r;
  // The row keeps its hole at column 35, so it was not complete.
  EXPECT_EQ(s.full_count, 0) << GetParam().what << ": a row with a hole was taken for full";
}

INSTANTIATE_TEST_SUITE_P(Soak, OverlapLanding,
                         testing::Values(OverlapCase{"SparseRow", "a sparse row", 0},
                                         OverlapCase{"RowOneCellShortOfFull", "a row one cell short of full", 8}),
                         [](const testing::TestParamInfo<OverlapCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vx
