/*
 * Runs control_loop on a prepared well with scripted keys and checks the passes it ran, the state
 * it left and the picture on the console. A test lays any cells first, then calls start, sets
 * fall_polls and the keys, and only then runs the loop. fall_polls is the length of the interval
 * in passes, and a move key shortens it by a fixed charge, so the pass count shows which keys were
 * charged.
 */
#include "pieces/control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../board/well_fixture.h"
#include "console/keys.h"
#include "pieces/piece_drawing.h"
#include "console_probe.h"

namespace vx {
namespace {

using Well = testing::BasicWell<TestConsole>;

// The board columns whose glyph is shown on screen row `row`.
std::string shown_columns(const Well& w, int row) {
  // The first character stands for column 35 and the last for column 44.
  std::string out;
  for (int col = kFirstColumn; col <= kLastColumn; ++col)
    out += w.con.cell(row, cell_screen_column(col)).ch == 0xB1 ? '#' : '.';
  return out;
}

// The piece is drawn before the loop runs, so that the screen checks start from a picture that
// agrees with the state.
void start(Well& w, int kind, int orient, int col, int row) {
  w.piece(kind, orient, col, row);
  w.game.state.draw_mode = 1;
  draw_piece(w.game);
}

// Left and up cost 15 passes and right costs 25, so one left gives 600 - 15 = 585 and two give
// 570. Space and escape end the interval in the pass that reads them, which is why the left queued
// after escape moves nothing.
TEST(ControlLoop, EachKeyIsChargedItsPassesAndMovesThePiece) {
  const struct {
    const char* what;
    std::vector<std::string> keys;
    int passes, col, orient, drop, escape;
  } cases[] = {
      {"no key", {}, 600, 38, 1, 0, 0},
      {"cursor left", {keys::kLeft}, 585, 37, 1, 0, 0},
      {"letter K", {"K"}, 585, 37, 1, 0, 0},
      {"cursor right", {keys::kRight}, 575, 39, 1, 0, 0},
      {"letter M", {"M"}, 575, 39, 1, 0, 0},
      {"cursor up", {keys::kUp}, 585, 38, 2, 0, 0},
      {"letter H", {"H"}, 585, 38, 2, 0, 0},
      {"two lefts", {keys::kLeft, keys::kLeft}, 570, 36, 1, 0, 0},
      {"lower-case k, m, h", {"k", "m", "h"}, 600, 38, 1, 0, 0},
      {"cursor down", {keys::kDown}, 600, 38, 1, 0, 0},
      {"space", {keys::kSpace}, 1, 38, 1, 1, 0},
      {"left then space", {keys::kLeft, keys::kSpace}, 2, 37, 1, 1, 0},
      {"escape", {keys::kEscape, keys::kLeft}, 1, 38, 1, 0, 1},
  };
  for (const auto& c : cases) {
    Well w;
    start(w, 2, 1, 38, 5);  // T, stem up, on columns 39..41
    w.game.state.fall_polls = 600;
    for (const auto& k : c.keys) w.con.press(k);
    control_loop(w.game);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConsoleProbe::passes_run(w.con), c.passes);
    // Virtual time: every pass but those that found a key waiting lasts 1/600 s.
    const std::int64_t elapsed = w.con.now() / Console::kPassNanos;
    EXPECT_LE(elapsed, c.passes);
    EXPECT_GE(elapsed, c.passes - static_cast<int>(c.keys.size()) - 1);
    const GameState& s = w.game.state;
    EXPECT_EQ(s.piece_col, c.col);
    EXPECT_EQ(s.piece_orient, c.orient);
    EXPECT_EQ(s.drop_requested, c.drop);
    EXPECT_EQ(s.escape_pressed, c.escape);
    EXPECT_EQ(s.game_over, 0);
    // The screen shows the piece where it now is, and only there.
    Well expected;
    // A second well with the piece drawn straight at its final place gives the right picture; a
    // cell not erased at the old place would show as an extra '#'.
    start(expected, 2, c.orient, c.col, 5);
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(shown_columns(w, row), shown_columns(expected, row)) << row;
  }
}

// The T fills piece_col + 1 to piece_col + 3, so at 34 it touches column 35 and at 41 it touches
// column 44.
TEST(ControlLoop, MovesAgainstTheWallsAreChargedButMakeNoMove) {
  const struct {
    const char* what;
    std::string key;
    int col, passes;
  } cases[] = {
      {"left at column 34", keys::kLeft, 34, 585},
      {"right with the piece on column 44", keys::kRight, 41, 575},
  };
  for (const auto& c : cases) {
    Well w;
    start(w, 2, 1, c.col, 5);
    w.game.state.fall_polls = 600;
    w.con.press(c.key);
    control_loop(w.game);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConsoleProbe::passes_run(w.con), c.passes);
    EXPECT_EQ(w.game.state.piece_col, c.col);
  }
}

TEST(ControlLoop, NoPassAtAllWhenFallPollsIsZeroOrLess) {
  for (int polls : {0, -100}) {
    Well w;
    start(w, 2, 1, 38, 5);
    w.game.state.fall_polls = static_cast<std::int16_t>(polls);
    w.con.press(keys::kLeft);
    control_loop(w.game);
    EXPECT_EQ(ConsoleProbe::passes_run(w.con), 0);
    EXPECT_EQ(w.con.now(), 0);
    EXPECT_TRUE(w.con.key_waiting()) << "the key was not read";
    EXPECT_EQ(w.game.state.piece_col, 38);
  }
}

// The request is set beforehand and no key is sent, so the loop itself must clear it.
TEST(ControlLoop, EveryPassClearsTheDropRequestAndAnEmptyPollReadsAsA) {
  Well w;
  start(w, 1, 1, 38, 5);
  w.game.state.fall_polls = 10;
  w.game.state.drop_requested = 1;
  control_loop(w.game);
  EXPECT_EQ(w.game.state.drop_requested, 0);
  EXPECT_EQ(w.game.key_text, "A");
  EXPECT_EQ(ConsoleProbe::passes_run(w.con), 10);
}

// An upright piece in column 44 has piece_col 43; lying there it would reach past the wall, so it
// is pushed to 40 and covers 41 to 44. In the fourth case the cell is in column 41, free for the
// upright piece but in the way of the pushed one, and both the turn and the push are dropped.
TEST(ControlLoop, RotationIsPushedOffTheRightWallAndRefusedWhenBlocked) {
  const struct {
    const char* what;
    int orient, col, row;
    int cell_row;
    const char* cells;  // laid into cell_row before the rotation
    int new_orient, new_col, game_over;
  } cases[] = {
      {"lying straight piece on 41..44 stands up in column 41", 2, 40, 5, 9, "..........", 3, 40, 0},
      {"upright straight piece in column 44 lies down on 41..44", 1, 43, 5, 7, "..........", 2, 40, 0},
      {"upright straight piece in column 42 lies down on 41..44", 1, 41, 5, 7, "..........", 2, 40, 0},
      {"pushed position blocked: refused as a whole", 1, 43, 5, 7, "......3...", 1, 43, 0},
      {"standing up onto a cell: refused", 2, 35, 5, 9, ".3........", 2, 35, 0},
      {"refused at the entry row: the game is over", 2, 35, 1, 5, ".3........", 2, 35, 1},
  };
  for (const auto& c : cases) {
    Well w;
    w.lay(c.cell_row, c.cells);
    start(w, 3, c.orient, c.col, c.row);
    // Taken after the piece is drawn, so a refused turn must leave the screen exactly as it was.
    const std::string before = w.con.dump();
    w.game.state.fall_polls = 600;
    w.con.press(keys::kUp);
    control_loop(w.game);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(w.game.state.piece_orient, c.new_orient);
    EXPECT_EQ(w.game.state.piece_col, c.new_col);
    EXPECT_EQ(w.game.state.game_over, c.game_over);
    EXPECT_EQ(ConsoleProbe::passes_run(w.con), 585) << "a refusal does not end the interval";
    if (c.new_orient == c.orient) {
      EXPECT_EQ(w.con.dump(), before);
    }
  }
}

// game_over is already 1 when the loop starts and must not cut the interval short. The left key
// arrives later and takes the square from columns 37 and 38 to the free 36 and 37.
TEST(ControlLoop, APieceBlockedAtEntryStillGetsItsWholeIntervalAndCanMove) {
  Well w;
  w.lay(3, "...2......");
  start(w, 1, 1, 36, 1);  // the square overlaps (38, 3)
  w.game.state.game_over = 1;
  w.game.state.fall_polls = 600;
  w.con.at_tick(5, keys::kLeft);
  control_loop(w.game);
  EXPECT_EQ(ConsoleProbe::passes_run(w.con), 585);
  EXPECT_EQ(w.game.state.piece_col, 35);
  EXPECT_EQ(shown_columns(w, 2), ".##.......");
}

// With piece_landed set, left, right and up each end the interval in pass 1 and leave the piece as
// it is. Cursor down is not a move key here, so all 600 passes run.
TEST(ControlLoop, APieceAlreadyLandedAtEntryEndsTheIntervalAtItsFirstMove) {
  const struct {
    std::string key;
    int passes;
  } cases[] = {{keys::kLeft, 1}, {keys::kRight, 1}, {keys::kUp, 1}, {keys::kDown, 600}};
  for (const auto& c : cases) {
    Well w;
    start(w, 2, 1, 38, 1);
    w.game.state.piece_landed = 1;
    w.game.state.fall_polls = 600;
    w.con.press(c.key);
    control_loop(w.game);
    EXPECT_EQ(ConsoleProbe::passes_run(w.con), c.passes);
    EXPECT_EQ(w.game.state.piece_col, 38);
    EXPECT_EQ(w.game.state.piece_orient, 1);
  }
}

}  // namespace
}  // namespace vx
