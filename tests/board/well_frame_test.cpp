/*
 * Draws the well's frame over what an earlier level left on the screen, then checks the
 * characters, colours and cursor it leaves, and that text beside the well and the board's own
 * cells stay as they were.
 */
#include "board/well_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "well_fixture.h"

namespace vx {
namespace {

using testing::Well;

TEST(Frame, RedDoubleBoxWithBlankInsideAndNothingElseTouched) {
  Well w;
  // Leftovers of an earlier level: a cell drawn inside, text beside the well.
  w.con.set_color(14, 1);
  w.con.locate(10, 40);
  w.con.print_text("\xB1\xB1", false);
  w.con.locate(1, 1);
  w.con.print_text("SCORE =  50 ", false);
  // Set in the board alone: the frame must neither show this cell, as row 10 is expected blank
  // inside, nor clear it.
  w.game.board.at(40, 10) = 3;

  draw_frame(w.game);

  // Columns 28..51 of rows 1, 2, 20, 21 and 22, as drawn.
  const std::string top = " \xC9" + std::string(20, '\xCD') + "\xBB ";
  const std::string side = " \xBA" + std::string(20, ' ') + "\xBA ";
  const std::string bottom = " \xC8" + std::string(20, '\xCD') + "\xBC ";
  EXPECT_EQ(w.con.text_at(1, 28, 24), top);
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(w.con.text_at(row, 28, 24), side) << row;
  EXPECT_EQ(w.con.text_at(21, 28, 24), bottom);
  EXPECT_EQ(w.con.text_at(22, 28, 24), std::string(24, ' '));
  for (int row = 1; row <= 21; ++row) {
    for (int col = 29; col <= 50; ++col) {
      EXPECT_EQ(w.con.cell(row, col).fg, 4) << row << "," << col;
      EXPECT_EQ(w.con.cell(row, col).bg, 0) << row << "," << col;
    }
  }
  EXPECT_EQ(w.con.text_at(1, 1, 12), "SCORE =  50 ");
  EXPECT_EQ(w.game.board.at(40, 10), 3);
  // The cursor ends below the frame, and red on black stays the current colour for whatever is
  // printed next.
  EXPECT_EQ(w.con.screen().cursor_row(), 22);
  EXPECT_EQ(w.con.screen().cursor_col(), 1);
  EXPECT_EQ(w.con.screen().foreground(), 4);
  EXPECT_EQ(w.con.screen().background(), 0);
}

}  // namespace
}  // namespace vx
