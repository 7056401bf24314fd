#include "board/junk.h"

#include <algorithm>
#include <cmath>

#include "board/saturate.h"

namespace vx {

namespace {
constexpr int kTopPushedRow = 4;
constexpr int kNewRow = 20;
constexpr int kStagingRow = 21;

// Moves row q + 1 into row q, drawing the cells as they arrive; for the
// bottom well row a fresh random row is first drawn into the staging row.
void shift_row(Game& game, int q, double fill_chance) {
  Board& board = game.board;
  RowFill& fill = game.row_fill;
  Console& con = game.con;
  for (int col = kFirstColumn; col <= kLastColumn; ++col) {
    if (q == kNewRow) {
      const auto cell = static_cast<std::int16_t>(std::floor(con.random_unit() + fill_chance));
      board.at(col, kStagingRow) = cell;
      fill(kStagingRow) = saturate16(std::int64_t{fill(kStagingRow)} + cell);
    }
    if (q <= kNewRow) {
      con.locate(q, cell_screen_column(col));
      con.set_color(board.at(col, q + 1), 0);
      con.print_text(game.cell_glyph, true);
    }
    board.at(col, q) = board.at(col, q + 1);
  }
  fill(q) = fill(q + 1);
}
}  // namespace

void lay_junk_row(Game& game) {
  // A chance of ten tenths or more would fill every row, and a full row is
  // always drawn again; the density stays within 0..9 tenths.
  const double fill_chance = std::clamp<int>(game.state.junk_density, 0, 9) / 10.0;
  game.row_fill(kStagingRow) = 0;
  for (int q = kTopPushedRow; q <= kStagingRow; ++q) {
    shift_row(game, q, fill_chance);
    // A full junk row would vanish at once: draw it again, silently.
    while (q == kNewRow && game.row_fill(kNewRow) == kWellWidth) {
      game.row_fill(kStagingRow) = 0;
      shift_row(game, q, fill_chance);
    }
    game.con.play_tone(500 * q, 0.1);
  }
}

}  // namespace vx
