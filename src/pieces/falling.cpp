#include "pieces/falling.h"

#include "board/rows.h"
#include "board/scoring.h"
#include "pieces/piece_drawing.h"

namespace vx {

namespace {
constexpr std::int16_t kNoReach = 21;

// Outside the grid counts as occupied, so a scan always ends.
bool occupied(const Board& board, int col, int row) {
  if (col < kFirstColumn || col > kLastColumn || row < kFirstRow || row > kLastRow) return true;
  return board.at(col, row) != 0;
}

// The number of positions from (col, row) downward up to and including the
// first occupied one.
int reach_from(const Board& board, int col, int row) {
  int reach = 1;
  while (!occupied(board, col, row + reach - 1)) ++reach;
  return reach;
}

void land_piece(Game& game) {
  GameState& s = game.state;
  s.drop_requested = 0;
  s.draw_mode = 0;
  draw_piece(game);
  s.piece_row = s.landing_row;
  s.full_count = 0;
  // Drawn again even when it lands where it is.
  s.draw_mode = 1;
  draw_piece(game);
  add_landing_award(game);
  fix_piece(game);
}
}  // namespace

void fall_step(Game& game, int probe) {
  GameState& s = game.state;
  // A probe tests every cell; the fall needs only the lowest cell of each
  // column, which the shape table lists first.
  const int examined = probe == 1 ? 4 : game.shapes.width(s.piece_kind, s.piece_orient);
  s.drop_span = kNoReach;
  for (int cell = 1; cell <= examined; ++cell) {
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    const int row = s.piece_row + game.shapes.dy(s.piece_kind, s.piece_orient, cell);
    const int reach = reach_from(game.board, col, row);
    if (reach < s.drop_span) {
      s.drop_span = static_cast<std::int16_t>(reach);
      s.landing_row = static_cast<std::int16_t>(s.piece_row + reach - 2);
    }
  }

  // Blocked at the entry row: the game is over (for a refused move too).
  if (s.drop_span == 1 && s.drop_requested == 0 && s.piece_row == 1) {
    s.blocked = 1;
    s.game_over = 1;
    return;
  }
  s.blocked = (s.drop_span == 1 && probe == 1) ? 1 : 0;
  if (probe == 1) return;

  // Dropped while it still overlaps cells at the entry row (it was blocked
  // there, or the entry check already landed and fixed it): landing it again
  // one row higher would count its cells twice. The game ends instead.
  if (s.drop_span == 1 && s.drop_requested == 1 && s.piece_row == 1) {
    s.drop_requested = 0;
    s.blocked = 1;
    s.game_over = 1;
    return;
  }

  if (s.drop_span == 2 || s.drop_requested == 1) land_piece(game);
}

}  // namespace vx
