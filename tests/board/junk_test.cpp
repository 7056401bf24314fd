#include "board/junk.h"

#include <gtest/gtest.h>

#include <string>

#include "well_fixture.h"
#include "console_probe.h"

namespace vx {
namespace {

using testing::tone_run;
using testing::Well;

// Random numbers giving row "1.1..11..1" at density 6 (a cell is filled
// when the number is 0.4 or more).
const std::vector<double> kPattern = {0.4, 0.39, 0.9, 0.0, 0.1, 0.5, 0.99, 0.2, 0.3, 0.7};

TEST(JunkRow, PushesTheStackUpAndDrawsTheNewRowFromColumn35On) {
  Well w;
  w.lay(2, "7.........");
  w.lay(3, ".7........");
  w.lay(4, "..5.......");  // wiped by the rising stack
  w.lay(5, "...6......");
  w.lay(19, "22222.....");
  w.lay(20, "3333333.33");
  // Something already on screen row 3, which must not be redrawn.
  w.con.locate(3, 30);
  w.con.print_text("XY", false);
  w.game.state.junk_density = 6;
  w.con.script_random(kPattern);

  lay_junk_row(w.game);

  EXPECT_EQ(ConsoleProbe::random_draws(w.con), 10);
  EXPECT_EQ(w.row(2), "7.........");
  EXPECT_EQ(w.row(3), ".7........");
  EXPECT_EQ(w.row(4), "...6......");
  EXPECT_EQ(w.row(18), "22222.....");
  EXPECT_EQ(w.row(19), "3333333.33");
  EXPECT_EQ(w.row(20), "1.1..11..1");
  EXPECT_EQ(w.game.row_fill(20), 5);
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_EQ(w.row(21), "1111111111");
  EXPECT_EQ(w.game.row_fill(21), 0);
  EXPECT_EQ(w.tone_freqs(), tone_run(2000, 10500, 500));

  EXPECT_EQ(w.con.text_at(3, 30, 2), "XY");
  // Rows 4..20 redrawn as glyphs in the cells' colours on black.
  for (int col = 35; col <= 44; ++col) {
    const int sc = cell_screen_column(col);
    for (int row = 4; row <= 20; ++row) {
      ASSERT_EQ(w.con.cell(row, sc).ch, 0xB1) << row << "," << col;
      EXPECT_EQ(w.con.cell(row, sc).fg, w.game.board.at(col, row)) << row << "," << col;
      EXPECT_EQ(w.con.cell(row, sc + 1).bg, 0);
    }
  }
}

TEST(JunkRow, AFullRowIsDrawnAgainSilentlyAndCountsOnlyTheFinalCells) {
  Well w;
  w.game.state.junk_density = 6;
  std::vector<double> draws(10, 0.5);  // a full row first
  draws.insert(draws.end(), kPattern.begin(), kPattern.end());
  w.con.script_random(draws);
  lay_junk_row(w.game);
  EXPECT_EQ(ConsoleProbe::random_draws(w.con), 20);
  EXPECT_EQ(w.row(20), "1.1..11..1");
  EXPECT_EQ(w.game.row_fill(20), 5);
  EXPECT_EQ(w.game.row_fill(21), 0);
  EXPECT_EQ(w.tone_freqs().size(), 18u);
  // The screen shows the final row: an empty cell is a black glyph.
  EXPECT_EQ(w.con.cell(20, cell_screen_column(36)).fg, 0);
  EXPECT_EQ(w.con.cell(20, cell_screen_column(37)).fg, 1);
}

TEST(JunkRow, DensityInTenthsDecidesEachCell) {
  const struct {
    std::int16_t density;
    double draw;
    int filled;
  } cases[] = {
      {4, 0.59, 0}, {4, 0.6, 1},   {6, 0.39, 0}, {6, 0.4, 1},
      {0, 0.99, 0}, {-3, 0.99, 0}, {12, 0.5, 1},  // at most 9 tenths, so the loop for a row that is not full ends
  };
  for (const auto& c : cases) {
    Well w;
    w.game.state.junk_density = c.density;
    std::vector<double> draws(9, c.draw);
    draws.push_back(0.0);  // column 44 stays empty
    w.con.script_random(draws);
    lay_junk_row(w.game);
    SCOPED_TRACE(std::to_string(c.density) + " " + std::to_string(c.draw));
    EXPECT_EQ(w.game.board.at(35, 20), c.filled);
    EXPECT_LT(w.game.row_fill(20), 10);
    EXPECT_EQ(w.fill_mismatches(), "");
  }
}

}  // namespace
}  // namespace vx
