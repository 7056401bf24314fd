#include "board/rows.h"

#include <gtest/gtest.h>

#include <string>

#include "well_fixture.h"

namespace vx {
namespace {

using testing::concat;
using testing::tone_run;
using testing::Well;

const std::vector<double> kLandingTones = {1000, 800, 600, 400};

TEST(FixPiece, WritesCellsCountsRowsAndPlaysTheLandingTonesOnly) {
  Well w;
  w.lay(20, "1111.11111");
  w.game.state.level_clears = 4;
  // A square in colour 10 on columns 38..39, rows 18..19, above a row that
  // stays one cell short.
  w.piece(1, 1, 37, 17, 10);
  fix_piece(w.game);
  EXPECT_EQ(w.row(18), "...aa.....");
  EXPECT_EQ(w.row(19), "...aa.....");
  EXPECT_EQ(w.row(20), "1111.11111");
  EXPECT_EQ(w.game.row_fill(18), 2);
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_EQ(w.tone_freqs(), kLandingTones);
  for (const auto& t : w.con.tones()) EXPECT_EQ(t.ticks, 1);
  EXPECT_EQ(w.game.state.full_count, 0);
  EXPECT_EQ(w.game.state.level_clears, 4);
  EXPECT_EQ(w.game.state.piece_landed, 1);
  EXPECT_EQ(w.con.told_jolts(), std::vector<Jolt>{Jolt::kLanding}) << "a landing that removes no row";
}

// Rows 17 and 20 are completed by an upright straight piece in column 35
// whose cells are listed bottom first (20, 18, 19, 17): removal must still
// take row 17 first.
TEST(RemoveFullRows, TwoRowsApartAreRemovedTopFirstAndTheRowsBetweenSettle) {
  Well w;
  w.lay(15, "...5......");
  w.lay(16, "..6.......");
  w.lay(17, ".111111111");
  w.lay(18, ".2........");
  w.lay(19, ".3.3......");
  w.lay(20, ".444444444");
  w.piece(3, 1, 34, 16, 7);
  fix_piece(w.game);

  EXPECT_EQ(w.row(20), "73.3......");  // the former row 19
  EXPECT_EQ(w.row(19), "72........");  // the former row 18
  EXPECT_EQ(w.row(18), "..6.......");  // the former row 16
  EXPECT_EQ(w.row(17), "...5......");  // the former row 15
  for (int row = 1; row <= 16; ++row) EXPECT_EQ(w.row(row), "..........") << row;
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_EQ(w.tone_freqs(), concat({kLandingTones, tone_run(8500, 1000, -500), tone_run(10000, 1000, -500)}));
  EXPECT_EQ(w.game.state.level_clears, 1);
  EXPECT_EQ(w.con.told_jolts(), (std::vector<Jolt>{Jolt::kLanding, Jolt::kRowsRemoved}))
      << "two rows removed by one landing are one jolt";

  // The collapse redraws whole rows in the cells' colours on black.
  const Cell left = w.con.cell(20, 30);
  EXPECT_EQ(left.ch, 0xB1);
  EXPECT_EQ(left.fg, 7);
  EXPECT_EQ(left.bg, 0);
  EXPECT_EQ(w.con.cell(20, 33).fg, 3);
  EXPECT_EQ(w.con.cell(20, 34).fg, 0);  // empty: a black glyph on black
  EXPECT_EQ(w.con.cell(20, 34).ch, 0xB1);
}

TEST(RemoveFullRows, FlashesStarsOnColumns36To45ThenBlanksThem) {
  Well w;
  w.lay(20, "555555555.");
  std::vector<std::string> flashes;
  w.con.on_hold_frame = [&](const Screen& screen) {
    std::string row;
    for (int col = 30; col <= 49; ++col) row += static_cast<char>(screen.cell(20, col).ch);
    flashes.push_back(row);
    EXPECT_EQ(screen.cell(20, 36).fg, 7);
    EXPECT_EQ(w.con.tones().size(), 4u) << "the landing tones come before the flash";
  };
  w.piece(3, 1, 43, 16, 6);  // upright in column 44, rows 17..20
  fix_piece(w.game);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_EQ(flashes[0].substr(6, 10), std::string(10, '*'));
  EXPECT_EQ(w.con.cell(20, 46).ch, 0xB1);  // a collapse redraw, not a star
  EXPECT_EQ(w.row(20), ".........6");
  EXPECT_EQ(w.fill_mismatches(), "");
}

TEST(RemoveFullRows, FourRowsCountOnceTowardTheLevel) {
  Well w;
  for (int row = 17; row <= 20; ++row) w.lay(row, ".123456712");
  w.game.state.level_clears = 3;
  w.piece(3, 1, 34, 16, 3);
  fix_piece(w.game);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(w.row(row), "..........") << row;
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_EQ(w.game.state.level_clears, 4);
  EXPECT_EQ(w.game.state.level, 1);
  // Each removed row R collapses down to row 2 with tones from 500 x R Hz.
  EXPECT_EQ(w.tone_freqs(), concat({kLandingTones, tone_run(8500, 1000, -500), tone_run(9000, 1000, -500),
                                    tone_run(9500, 1000, -500), tone_run(10000, 1000, -500)}));
}

TEST(RemoveFullRows, TheTenthClearingLandingAdvancesTheLevelAfterTheCollapse) {
  Well w;
  w.lay(20, ".999999999");
  w.game.state.level_clears = 9;
  w.game.state.level = 6;
  w.game.state.fall_polls = 100;
  w.piece(3, 1, 34, 16, 3);
  fix_piece(w.game);
  EXPECT_EQ(w.game.state.level, 7);
  EXPECT_EQ(w.game.state.level_up, 1);
  EXPECT_EQ(w.game.state.level_clears, 0);
  EXPECT_EQ(w.game.state.fall_polls, 600);
  EXPECT_EQ(w.game.state.junk_interval, 13);
  // The advance reset junk_counter; this landing is then the first one
  // counted toward the first junk row.
  EXPECT_EQ(w.game.state.junk_counter, 1);
  EXPECT_EQ(w.tone_freqs(),
            concat({kLandingTones, tone_run(10000, 1000, -500), tone_run(400, 9900, 250), tone_run(10000, 500, -250)}));
}

TEST(FixPiece, PeriodicJunkRowComesOnTheLandingThatReachesTheInterval) {
  const struct {
    std::int16_t interval, counter_before, counter_after;
    bool junk;
  } cases[] = {
      {3, 2, 0, true}, {3, 0, 1, false}, {1, 0, 0, true}, {0, 0, 0, false}, {-4, 0, 0, false},
  };
  for (const auto& c : cases) {
    Well w;
    w.game.state.junk_interval = c.interval;
    w.game.state.junk_counter = c.counter_before;
    w.game.state.junk_density = 6;
    w.piece(1, 1, 34, 18, 2);
    fix_piece(w.game);
    SCOPED_TRACE(c.interval * 100 + c.counter_before);
    EXPECT_EQ(w.game.state.junk_counter, c.counter_after);
    EXPECT_EQ(w.tone_freqs().size(), c.junk ? 4u + 18u : 4u);
    // The square was pushed up by the junk row when one came.
    EXPECT_EQ(w.row(c.junk ? 18 : 19).substr(0, 2), "22");
    EXPECT_EQ(w.fill_mismatches(), "");
  }
}

}  // namespace
}  // namespace vx
