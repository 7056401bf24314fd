#include "pieces/piece_drawing.h"

#include "game/board.h"

namespace vx {

void draw_piece(Game& game) {
  const GameState& s = game.state;
  Console& con = game.con;
  // Erasing uses the piece colour too; only the text differs.
  con.set_color(s.piece_color, 0);
  for (int cell = 1; cell <= 4; ++cell) {
    const int row = s.piece_row + game.shapes.dy(s.piece_kind, s.piece_orient, cell);
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    con.locate(row, cell_screen_column(col));
    con.print_text(s.draw_mode == 1 ? game.cell_glyph : "  ", true);
  }
}

}  // namespace vx
