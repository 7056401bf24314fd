#include "app/score_display.h"

#include <gtest/gtest.h>

#include <string>

#include "test_console.h"

namespace vx {
namespace {

TEST(ScoreDisplay, LabelsAndNumbersFromColumnNineInLightGrey) {
  const struct {
    std::int32_t score;
    std::int16_t level;
    const char* row1;
    const char* row2;
  } cases[] = {
      {0, 3, "SCORE =  0 ", "LEVEL =  3 "},
      {480, 1, "SCORE =  480 ", "LEVEL =  1 "},
      {2147483647, 20, "SCORE =  2147483647 ", "LEVEL =  20 "},
  };
  for (const auto& c : cases) {
    TestConsole con;
    Game game(con);
    game.state.score = c.score;
    game.state.level = c.level;
    con.set_color(4, 1);  // whatever was drawn last
    con.locate(17, 40);
    show_score_level(game);
    const std::string row1 = c.row1, row2 = c.row2;
    EXPECT_EQ(con.text_at(1, 1, static_cast<int>(row1.size()) + 1), row1 + " ");
    EXPECT_EQ(con.text_at(2, 1, static_cast<int>(row2.size()) + 1), row2 + " ");
    for (int row = 1; row <= 2; ++row) {
      const int length = static_cast<int>((row == 1 ? row1 : row2).size());
      for (int col = 1; col <= length; ++col) {
        EXPECT_EQ(con.cell(row, col).fg, 7) << row << "," << col;
        EXPECT_EQ(con.cell(row, col).bg, 0) << row << "," << col;
      }
    }
    // Both lines ended; the colours stay light grey on black.
    EXPECT_EQ(con.screen().cursor_row(), 3);
    EXPECT_EQ(con.screen().cursor_col(), 1);
    EXPECT_EQ(con.screen().foreground(), 7);
    EXPECT_EQ(con.screen().background(), 0);
  }
}

TEST(ScoreDisplay, WritesOverWithoutBlanking) {
  // Within a game the numbers never shrink, so nothing is blanked first:
  // what stands right of the new text stays.
  TestConsole con;
  Game game(con);
  con.locate(1, 1);
  con.print_text("SCORE =  123456 x", false);
  game.state.score = 99;
  show_score_level(game);
  EXPECT_EQ(con.text_at(1, 1, 17), "SCORE =  99 456 x");
}

}  // namespace
}  // namespace vx
