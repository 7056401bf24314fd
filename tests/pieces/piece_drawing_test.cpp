/*
 * Draws and erases single pieces on a test console and checks the characters, colours and cursor
 * that result. Each test places a piece through Well, sets draw_mode and calls draw_piece, which
 * reads the piece from the game state. A board cell is two screen columns wide: board column c
 * starts at screen column 2c - 40, so column 37 covers 34 and 35.
 */
#include "pieces/piece_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "../board/well_fixture.h"

namespace vx {
namespace {

using testing::Well;

int marked_cells(const TestConsole& con) {
  int n = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) n += con.cell(row, col).ch != ' ' ? 1 : 0;
  return n;
}

TEST(DrawPiece, UprightStraightPieceAtColumn36IsDrawnOnScreenColumns34And35) {
  Well w;
  w.piece(3, 1, 36, 1, 6);
  w.game.state.draw_mode = 1;
  draw_piece(w.game);
  for (int row = 2; row <= 5; ++row) {
    for (int col : {34, 35}) {
      EXPECT_EQ(w.con.cell(row, col).ch, 0xB1) << row << "," << col;
      EXPECT_EQ(w.con.cell(row, col).fg, 6);
      EXPECT_EQ(w.con.cell(row, col).bg, 0);
    }
  }
  // Four cells of two characters each; a stray mark elsewhere on the screen would raise the count.
  EXPECT_EQ(marked_cells(w.con), 8);
  // Cells go in table order (rows 5, 3, 4, 2), each ending its line.
  EXPECT_EQ(w.con.screen().cursor_row(), 3);
  EXPECT_EQ(w.con.screen().cursor_col(), 1);
  EXPECT_EQ(w.con.screen().foreground(), 6);
  EXPECT_EQ(w.game.board.at(37, 2), 0) << "drawing never touches the Board";
}

TEST(DrawPiece, ErasingWritesTwoSpacesPerCellInThePieceColour) {
  Well w;
  // The background text gets other colours than the piece, so the checks for 4 on 0 can tell
  // erased cells from untouched ones.
  w.con.set_color(14, 3);
  for (int row = 17; row <= 20; ++row) {
    w.con.locate(row, 28);
    w.con.print_text(std::string(24, 'X'), false);
  }
  // This cell lies under the piece, so an erase that also cleared the board would show.
  w.game.board.at(40, 19) = 5;
  w.piece(2, 3, 38, 17, 4);  // T, stem down: cells at rows 19..20
  w.game.state.draw_mode = 0;
  draw_piece(w.game);
  // Board columns 39..41 are screen columns 38..43.
  EXPECT_EQ(w.con.text_at(19, 36, 10), "XX      XX");
  EXPECT_EQ(w.con.text_at(20, 36, 10), "XXXX  XXXX");
  EXPECT_EQ(w.con.cell(19, 38).fg, 4);
  EXPECT_EQ(w.con.cell(19, 38).bg, 0);
  EXPECT_EQ(w.con.text_at(18, 36, 10), std::string(10, 'X'));
  EXPECT_EQ(w.game.board.at(40, 19), 5);
}

TEST(DrawPiece, APieceAtRestOnTheFloorHasItsLowestCellsOnScreenRow20) {
  Well w;
  w.piece(1, 1, 42, 18, 1);  // columns 43..44
  w.game.state.draw_mode = 1;
  draw_piece(w.game);
  EXPECT_EQ(w.con.text_at(20, 46, 4), "\xB1\xB1\xB1\xB1");
  EXPECT_EQ(w.con.text_at(19, 46, 4), "\xB1\xB1\xB1\xB1");
  EXPECT_EQ(w.con.text_at(21, 46, 4), "    ");
}

}  // namespace
}  // namespace vx
