/*
 * Checks how the next piece is chosen from random draws and from the history of recent base kinds.
 * Scripted draws pin down the order of the decisions, a long unscripted run checks the rules that
 * hold for each piece, and the last test shows that the history outlives a reset of state and
 * board. The history is in game.recent_kinds, outside GameState, and choose_next_piece both reads
 * and updates it.
 */
#include "board/reset_board.h"
#include "pieces/selection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "../board/well_fixture.h"
#include "console_probe.h"

namespace vx {
namespace {

using testing::Well;

// Kinds 6 and 7 are the mirrored forms of 4 and 5, and the history records only the unmirrored
// number.
int base_kind(int kind) { return kind > 5 ? kind - 2 : kind; }

TEST(ChooseNextPiece, DrawsCandidatesMirrorOrientationColumnAndColourInThatOrder) {
  // A draw u picks base kind floor(5u) + 1, orientation floor(4u) + 1 and column 36 + floor(5u).
  // In the first case 0.7 gives kind 4, 0.6 mirrors it to 6, 0.3 gives orientation 2 and 0.95
  // gives column 40. The history drops its oldest entry and ends with the new base kind twice.
  const struct {
    const char* what;
    RecentKinds before;
    std::vector<double> draws;
    int kind, orient, col, colour;
    RecentKinds after;
  } cases[] = {
      {"base kind 4, mirrored", {0, 0, 0, 0}, {0.7, 0.6, 0.3, 0.95, 0.2}, 6, 2, 40, 6, {0, 0, 4, 4}},
      {"base kind 5, not mirrored", {0, 0, 0, 0}, {0.85, 0.4, 0.0, 0.0, 0.7}, 5, 1, 36, 10, {0, 0, 5, 5}},
      {"no mirror draw below base kind 4", {0, 0, 0, 0}, {0.25, 0.9, 0.5, 0.6}, 2, 4, 38, 4, {0, 0, 2, 2}},
      {"three recent kinds rejected",
       {1, 2, 3, 3},
       {0.0, 0.3, 0.5, 0.99, 0.2, 0.75, 0.45, 0.5},
       5,
       4,
       38,
       10,
       {2, 3, 5, 5}},
      {"kind 4: colour 8 drawn again", {5, 5, 5, 0}, {0.6, 0.1, 0.0, 0.2, 0.9, 0.8, 0.1}, 4, 1, 37, 4, {5, 5, 4, 4}},
      {"a recent kind rejected, then kind 1 in blue",
       {4, 5, 2, 0},
       {0.99, 0.1, 0.3, 0.05, 0.1},
       1,
       2,
       36,
       1,
       {5, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    Well w;
    w.game.recent_kinds = c.before;
    // A value other than 1, so that the check below proves the row is set.
    w.game.state.piece_row = 9;
    w.con.script_random(c.draws);
    choose_next_piece(w.game);
    SCOPED_TRACE(c.what);
    // An extra or a skipped draw fails here even if the piece happens to match.
    EXPECT_EQ(ConsoleProbe::random_draws(w.con), static_cast<std::int64_t>(c.draws.size()));
    EXPECT_EQ(w.game.state.piece_kind, c.kind);
    EXPECT_EQ(w.game.state.piece_orient, c.orient);
    EXPECT_EQ(w.game.state.piece_col, c.col);
    EXPECT_EQ(w.game.state.piece_row, 1);
    EXPECT_EQ(w.game.state.piece_color, c.colour);
    EXPECT_EQ(w.game.recent_kinds, c.after);
  }
}

TEST(ChooseNextPiece, ManyPiecesNeverRepeatABaseKindWithinFourAndKeepTheirColoursAndColumns) {
  const std::map<int, std::set<int>> colours = {{1, {1, 2}},  {2, {2, 4}},  {3, {3, 6}}, {4, {4}},
                                                {5, {5, 10}}, {6, {6, 12}}, {7, {7, 14}}};
  Well w;
  std::vector<int> bases;
  std::map<int, int> kinds_seen;
  std::set<int> columns_seen;
  for (int i = 0; i < 3000; ++i) {
    choose_next_piece(w.game);
    const GameState& s = w.game.state;
    // Must stop the test on a bad kind, because colours.at() below throws for an unknown key.
    ASSERT_TRUE(s.piece_kind >= 1 && s.piece_kind <= 7);
    ASSERT_TRUE(s.piece_orient >= 1 && s.piece_orient <= 4);
    EXPECT_EQ(colours.at(s.piece_kind).count(s.piece_color), 1u) << s.piece_kind << " in " << s.piece_color;
    EXPECT_TRUE(s.piece_col >= 36 && s.piece_col <= 40) << s.piece_col;
    // No cell in columns 35 or 36, none past 44.
    EXPECT_GE(s.piece_col + 1, 37);
    // Shape columns start at 1, so the box column plus the width is the rightmost column used.
    EXPECT_LE(s.piece_col + w.game.shapes.width(s.piece_kind, s.piece_orient), 44);
    bases.push_back(base_kind(s.piece_kind));
    ++kinds_seen[s.piece_kind];
    columns_seen.insert(s.piece_col);
  }
  for (std::size_t i = 3; i < bases.size(); ++i) {
    const std::set<int> four = {bases[i - 3], bases[i - 2], bases[i - 1], bases[i]};
    ASSERT_EQ(four.size(), 4u) << "at piece " << i;
  }
  EXPECT_EQ(kinds_seen.size(), 7u);
  EXPECT_EQ(columns_seen.size(), 5u);
}

TEST(ChooseNextPiece, TheHistoryCarriesOverIntoTheNextGame) {
  Well w;
  for (int i = 0; i < 5; ++i) choose_next_piece(w.game);
  const RecentKinds last = w.game.recent_kinds;
  // A new game: fresh state and well, same run.
  w.game.state = GameState{};
  reset_board(w.game.board, w.game.row_fill);
  std::vector<double> draws;
  // Aims each draw just inside the range of kind k, clear of rounding at its edge: k = 4 gives
  // 0.61, and 5 x 0.61 = 3.05 picks kind 4. With a cleared history the first draw would be
  // accepted and base would equal last[0].
  for (int k : {last[0], last[1], last[2]}) draws.push_back((k - 1) / 5.0 + 0.01);
  w.con.script_random(draws);
  choose_next_piece(w.game);
  EXPECT_GT(ConsoleProbe::random_draws(w.con), 5 + 3) << "the three recent base kinds were all rejected";
  const int base = base_kind(w.game.state.piece_kind);
  EXPECT_NE(base, last[0]);
  EXPECT_NE(base, last[1]);
  EXPECT_NE(base, last[2]);
}

}  // namespace
}  // namespace vx
