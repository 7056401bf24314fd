/*
 * Runs one or two fall steps on a small prepared well and checks what they leave in the game
 * state, the board, the console and the tone list. A test lays cells and places a piece through
 * Well, then calls fall_step with 0 for a plain step or 1 for a probe. A plain step measures the
 * drop span and may land, score and fix the piece; a probe here answers through blocked and
 * game_over without moving or landing it. Board columns run from 35 to 44, so index i of a row
 * string is column 35 + i.
 */
#include "pieces/falling.h"

#include <gtest/gtest.h>

#include <string>

#include "../board/well_fixture.h"
#include "pieces/piece_drawing.h"

namespace vx {
namespace {

using testing::Well;

// In playing order. Steps that must not land a piece are checked for an empty tone list instead.
const std::vector<double> kLandingTones = {1000, 800, 600, 400};

// The piece as the game loop shows it before a fall step.
void show(Well& w) {
  // Mode 1 draws and mode 0 erases, so the mode has to be set before the call.
  w.game.state.draw_mode = 1;
  draw_piece(w.game);
}

TEST(FallStep, APieceWithRoomBelowIsLeftAlone) {
  Well w;
  w.piece(2, 1, 36, 5);
  show(w);
  const std::string before = w.con.dump();
  fall_step(w.game, 0);
  const GameState& s = w.game.state;
  EXPECT_EQ(s.drop_span, 15);  // lowest cells in row 7, floor in row 21
  EXPECT_EQ(s.piece_row, 5);
  EXPECT_EQ(s.piece_landed, 0);
  EXPECT_EQ(s.game_over, 0);
  EXPECT_EQ(s.blocked, 0);
  EXPECT_EQ(s.score, 0);
  EXPECT_TRUE(w.con.tones().empty());
  EXPECT_EQ(w.con.dump(), before);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(w.row(row), "..........");
}

TEST(FallStep, APieceRestingOnACellLandsInPlaceAndIsScoredAndFixed) {
  Well w;
  w.lay(12, "...3......");
  w.piece(2, 1, 36, 9, 4);  // T, stem up: lowest cells in row 11, over (38, 12)
  show(w);
  fall_step(w.game, 0);
  const GameState& s = w.game.state;
  // The span counts both the lowest cell's row and the obstacle's: 12 - 11 + 1 = 2, so 2 means
  // there is no room left to fall.
  EXPECT_EQ(s.drop_span, 2);
  EXPECT_EQ(s.piece_row, 9);
  EXPECT_EQ(w.row(10), "...4......");
  EXPECT_EQ(w.row(11), "..444.....");
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_EQ(s.score, 20);  // 10 x (5 - 3) x level 1 x 2, halved
  EXPECT_EQ(s.piece_landed, 1);
  EXPECT_EQ(w.tone_freqs(), kLandingTones);
  // Erased and drawn again where it stands.
  EXPECT_EQ(w.con.text_at(11, 34, 6), "\xB1\xB1\xB1\xB1\xB1\xB1");
  EXPECT_EQ(w.con.cell(10, 36).fg, 4);
}

TEST(FallStep, ADroppedStraightPieceFallsTenRowsAndEarnsByDropSpan) {
  // Only the score differs between the two settings: 10 x (5 - 1) x level 1 x span 12 is 480,
  // halved to 240 when keep_screen is 0.
  for (int keep : {1, 0}) {
    Well w;
    w.game.settings.keep_screen = static_cast<std::int16_t>(keep);
    w.piece(3, 1, 36, 6, 3);  // upright in column 37, rows 7..10
    show(w);
    w.game.state.drop_requested = 1;
    fall_step(w.game, 0);
    const GameState& s = w.game.state;
    EXPECT_EQ(s.drop_span, 12);
    // Row 6 + span 12 - 2 = 16, which puts the lowest cell, four rows further down, in row 20.
    EXPECT_EQ(s.piece_row, 16);
    EXPECT_EQ(s.drop_requested, 0);
    EXPECT_EQ(s.score, keep == 1 ? 480 : 240);
    for (int row = 7; row <= 10; ++row) EXPECT_EQ(w.con.text_at(row, 34, 2), "  ") << row;
    for (int row = 17; row <= 20; ++row) {
      EXPECT_EQ(w.con.text_at(row, 34, 2), "\xB1\xB1") << row;
      EXPECT_EQ(w.row(row), "..3.......") << row;
    }
    EXPECT_EQ(w.fill_mismatches(), "");
  }
}

TEST(FallStep, TheLowestCellWithTheShortestReachSetsTheLandingRow) {
  // Kind 4, orientation 3 lists column 2 before column 1; column 1 is the
  // one that meets a cell first.
  Well w;
  w.lay(12, "..2.......");
  w.piece(4, 3, 36, 5, 4);  // cells (38, 8), (37, 8), (37, 7), (37, 6)
  w.game.state.level = 2;
  w.game.settings.keep_screen = 1;
  w.game.state.drop_requested = 1;
  fall_step(w.game, 0);
  // Column 37 gives 12 - 8 + 1 = 5, column 38 reaches the floor with 21 - 8 + 1 = 14. The smaller
  // span counts, so the piece moves to row 5 + 5 - 2 = 8.
  EXPECT_EQ(w.game.state.drop_span, 5);
  EXPECT_EQ(w.game.state.piece_row, 8);
  EXPECT_EQ(w.row(9), "..4.......");
  EXPECT_EQ(w.row(11), "..44......");
  EXPECT_EQ(w.game.state.score, 300);
}

TEST(FallStep, ProbesTestAllFourCellsTheFallOnlyTheLowestOfEachColumn) {
  // In the first two cases the T's stem overlaps (38, 2) while its lowest cells are in row 3, so
  // only the probe notices. A blocked probe ends the game only at row 1: the square at row 5
  // overlaps (37, 7) and is merely blocked.
  const struct {
    const char* what;
    int kind, orient, col, row, probe;
    int blocked, game_over;
  } cases[] = {
      // A cell floating at (38, 2) under the T's stem, at the entry row.
      {"entry check misses the overhang", 2, 1, 36, 1, 0, 0, 0},
      {"a probe at the entry row ends the game", 2, 1, 36, 1, 1, 1, 1},
      {"a free probe", 2, 1, 38, 1, 1, 0, 0},
      {"a probe onto a floor row", 3, 1, 36, 18, 1, 1, 0},
      {"a probe onto a cell away from the entry row", 1, 1, 36, 5, 1, 1, 0},
  };
  for (const auto& c : cases) {
    Well w;
    w.lay(2, "...7......");
    w.lay(7, "..5.......");
    w.piece(c.kind, c.orient, c.col, c.row);
    fall_step(w.game, c.probe);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(w.game.state.blocked, c.blocked);
    EXPECT_EQ(w.game.state.game_over, c.game_over);
    EXPECT_EQ(w.game.state.piece_row, c.row);
    EXPECT_EQ(w.game.state.piece_landed, 0);
    EXPECT_TRUE(w.con.tones().empty());
    EXPECT_EQ(w.row(2), "...7......");
  }
}

TEST(FallStep, APieceBlockedAtEntryEndsTheGameAndIsNeverFixedEvenWhenDropped) {
  Well w;
  w.lay(3, "...2......");
  w.piece(1, 1, 36, 1, 1);  // square on (37..38, 2..3)
  // The square overlaps (38, 3) with a lowest cell, so the entry check does see this one.
  fall_step(w.game, 0);
  EXPECT_EQ(w.game.state.game_over, 1);
  EXPECT_EQ(w.game.state.blocked, 1);
  // The player still gets an interval and drops it.
  w.game.state.drop_requested = 1;
  fall_step(w.game, 0);
  EXPECT_EQ(w.game.state.game_over, 1);
  EXPECT_EQ(w.game.state.piece_landed, 0);
  EXPECT_EQ(w.game.state.score, 0);
  EXPECT_EQ(w.row(1), "..........");
  EXPECT_EQ(w.row(2), "..........");
  EXPECT_EQ(w.row(3), "...2......");
  EXPECT_EQ(w.fill_mismatches(), "");
  EXPECT_TRUE(w.con.tones().empty());
}

TEST(FallStep, APieceLandedByTheEntryCheckEndsTheGameAtTheNextStepWithoutASecondFix) {
  for (int dropped : {0, 1}) {
    Well w;
    w.lay(4, "11111.1111");
    w.piece(1, 1, 34, 1, 2);  // square on (35..36, 2..3), resting on row 4
    fall_step(w.game, 0);
    ASSERT_EQ(w.game.state.piece_landed, 1);
    EXPECT_EQ(w.game.state.piece_row, 1);
    // 10 x (5 - 2) x level 1 x span 2, halved.
    EXPECT_EQ(w.game.state.score, 30);
    EXPECT_EQ(w.game.state.game_over, 0);
    // Leaves only the second step's tones for the check at the end.
    w.con.clear_tones();

    w.game.state.drop_requested = static_cast<std::int16_t>(dropped);
    // The piece is still at row 1, now on top of its own fixed cells, so the entry check finds it
    // blocked.
    fall_step(w.game, 0);
    SCOPED_TRACE(dropped);
    EXPECT_EQ(w.game.state.game_over, 1);
    EXPECT_EQ(w.game.state.score, 30);
    EXPECT_EQ(w.row(1), "..........");
    EXPECT_EQ(w.row(2), "22........");
    EXPECT_EQ(w.row(3), "22........");
    EXPECT_EQ(w.game.row_fill(2), 2);
    EXPECT_EQ(w.fill_mismatches(), "");
    EXPECT_TRUE(w.con.tones().empty());
  }
}

}  // namespace
}  // namespace vx
