#pragma once
// How good a place is for the falling piece, for the test players that aim.

#include <cstdlib>
#include <optional>

#include "game/board.h"
#include "game/game.h"
#include "game/shape_table.h"

namespace vx {

// Where the falling piece would come to rest in orientation `orient` at
// column `col`, scored by a simple measure of the well it leaves (higher is
// better); nullopt when it does not fit there.
inline std::optional<int> placement_value(const Game& game, int orient, int col) {
  const GameState& s = game.state;
  const ShapeTable& shapes = game.shapes;
  auto fits = [&](int row) {
    for (int cell = 1; cell <= 4; ++cell) {
      const int c = col + shapes.dx(s.piece_kind, orient, cell);
      const int r = row + shapes.dy(s.piece_kind, orient, cell);
      if (c < kFirstColumn || c > kLastColumn || r >= kFloorRow || game.board.at(c, r) != 0) return false;
    }
    return true;
  };
  int row = s.piece_row;
  if (!fits(row)) return std::nullopt;
  while (fits(row + 1)) ++row;
  Board board = game.board;
  for (int cell = 1; cell <= 4; ++cell)
    board.at(col + shapes.dx(s.piece_kind, orient, cell), row + shapes.dy(s.piece_kind, orient, cell)) = 1;
  // Remove the full rows, then weigh the well left: its height, the holes
  // and how uneven the columns are.
  int lines = 0;
  for (int r = kFloorRow - 1; r >= 2; --r) {
    int filled = 0;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) filled += board.at(c, r) != 0;
    if (filled < kWellWidth) continue;
    ++lines;
    for (int above = r; above > 1; --above)
      for (int c = kFirstColumn; c <= kLastColumn; ++c) board.at(c, above) = board.at(c, above - 1);
    ++r;
  }
  int height_sum = 0, holes = 0, bumps = 0, previous = -1;
  for (int c = kFirstColumn; c <= kLastColumn; ++c) {
    int r = 1;
    while (r < kFloorRow && board.at(c, r) == 0) ++r;
    const int height = kFloorRow - r;
    height_sum += height;
    for (int below = r; below < kFloorRow; ++below) holes += board.at(c, below) == 0;
    if (previous >= 0) bumps += std::abs(height - previous);
    previous = height;
  }
  const int value = 76 * lines - 51 * height_sum - 36 * holes - 18 * bumps;
  return value;
}

}  // namespace vx
