#include "board/rows.h"

#include <algorithm>
#include <string>

#include "board/junk.h"
#include "board/saturate.h"
#include "board/scoring.h"

namespace vx {

namespace {
constexpr int kFullRow = kWellWidth;
constexpr int kTopWellRow = 2;
constexpr int kFlashColumn = 36;
// Landings that cleared rows before the level goes up.
constexpr int kClearsPerLevel = 10;

bool on_board(int col, int row) {
  return col >= kFirstColumn && col <= kLastColumn && row >= kFirstRow && row <= kLastRow;
}

// Sorts into ascending rows, so the highest row on the screen is removed
// first and the rows still waiting below keep their numbers.
void sort_full_rows(GameState& s) {
  std::sort(s.full_rows.begin(), s.full_rows.begin() + s.full_count);
}

// Moves every row above `removed` down by one, redrawing each cell from the
// one above it, with a falling scale of tones.
void collapse_onto(Game& game, int removed) {
  Console& con = game.con;
  for (int row = removed; row >= kTopWellRow; --row) {
    for (int col = kFirstColumn; col <= kLastColumn; ++col) {
      con.locate(row, cell_screen_column(col));
      con.set_color(game.board.at(col, row - 1), 0);
      con.print_text(game.cell_glyph, true);
      game.board.at(col, row) = game.board.at(col, row - 1);
    }
    game.row_fill(row) = game.row_fill(row - 1);
    con.play_tone(500 * row, 0.1);
  }
}
}  // namespace

void fix_piece(Game& game) {
  GameState& s = game.state;
  for (int cell = 1; cell <= 4; ++cell) {
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    const int row = s.piece_row + game.shapes.dy(s.piece_kind, s.piece_orient, cell);
    // A landing always rests inside the well; a cell outside the grid would
    // write past it, so it is left out.
    if (!on_board(col, row)) continue;
    // A piece that came down under an overhang may rest with an upper cell
    // on an occupied position: the cell takes the piece's colour but is
    // counted once, so a row with a hole never passes for full.
    const bool was_empty = game.board.at(col, row) == 0;
    game.board.at(col, row) = s.piece_color;
    if (!was_empty) continue;
    game.row_fill(row) = saturate16(game.row_fill(row) + 1);
    if (game.row_fill(row) == kFullRow && s.full_count < static_cast<int>(s.full_rows.size())) {
      s.full_rows[static_cast<std::size_t>(s.full_count)] = static_cast<std::int16_t>(row);
      ++s.full_count;
    }
  }
  game.con.jolt(Jolt::kLanding);
  for (int f : {1000, 800, 600, 400}) game.con.play_tone(f, 0.5);
  if (s.full_count > 0) {
    game.con.jolt(Jolt::kRowsRemoved);
    remove_full_rows(game);
  }
  s.piece_landed = 1;
  if (s.junk_interval > 0) {
    s.junk_counter = saturate16(std::int64_t{s.junk_counter} + 1);
    if (s.junk_counter == s.junk_interval) {
      s.junk_counter = 0;
      lay_junk_row(game);
    }
  }
}

void remove_full_rows(Game& game) {
  GameState& s = game.state;
  Console& con = game.con;
  sort_full_rows(s);
  const std::string stars(10, '*');
  const std::string blanks(10, ' ');
  for (int i = 0; i < s.full_count; ++i) {
    const int row = s.full_rows[static_cast<std::size_t>(i)];
    con.set_color(7, 0);
    con.locate(row, kFlashColumn);
    con.print_text(stars, true);
    // The stars are blanked again at once: keep them on view until the
    // program next waits, so the flash is seen.
    con.hold_frame();
    con.set_color(0, 0);
    con.locate(row, kFlashColumn);
    con.print_text(blanks, true);
    collapse_onto(game, row);
  }
  // One count per landing, however many rows it removed.
  s.level_clears = saturate16(std::int64_t{s.level_clears} + 1);
  if (s.level_clears >= kClearsPerLevel) advance_level(game);
}

}  // namespace vx
