#include "pieces/load_shapes.h"
#include "app/game_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "console/keys.h"
#include "game/shape_table.h"
#include "probe_console.h"
#include "console_probe.h"

namespace vx {
namespace {

// One game on a ProbeConsole, with the shapes loaded as at start-up.
struct Play {
  explicit Play(int level, int junk_rows = 0, int keep_screen = 0, std::uint64_t seed = 7) : con(seed) {
    load_shapes(game.shapes);
    game.settings.level = static_cast<std::int16_t>(level);
    game.settings.junk_rows = static_cast<std::int16_t>(junk_rows);
    game.settings.keep_screen = static_cast<std::int16_t>(keep_screen);
    con.stop_at_tick(20 * 60 * 18);  // twenty minutes of play at most
  }
  ProbeConsole con;
  Game game{con};
};

// The screen shows the falling piece's four cells in its colour.
void expect_piece_drawn(const Play& p) {
  const GameState& s = p.game.state;
  for (int cell = 1; cell <= 4; ++cell) {
    const int row = s.piece_row + p.game.shapes.dy(s.piece_kind, s.piece_orient, cell);
    const int col = cell_screen_column(s.piece_col + p.game.shapes.dx(s.piece_kind, s.piece_orient, cell));
    for (int c = col; c <= col + 1; ++c) {
      EXPECT_EQ(p.con.cell(row, c).ch, 177) << row << "," << c << "\n" << p.con.dump();
      EXPECT_EQ(p.con.cell(row, c).fg, s.piece_color) << row << "," << c;
    }
  }
}

TEST(GameLoop, PieceFallsOneRowPerFallInterval) {
  const struct {
    int level;
    int fall_polls;
  } cases[] = {{1, 600}, {2, 500}, {6, 100}, {7, 600}, {9, 400}, {12, 100}};
  for (const auto& c : cases) {
    Play p(c.level);
    std::vector<std::int64_t> first_seen(8, -1);  // when each row was first polled in
    p.con.on_poll = [&](ProbeConsole& con) {
      const GameState& s = p.game.state;
      if (s.score != 0) ADD_FAILURE() << "the first piece landed";
      if (s.piece_row < 8 && first_seen[s.piece_row] < 0) first_seen[s.piece_row] = con.now();
      if (s.piece_row >= 6 && con.script_done()) con.press(keys::kEscape);
    };
    play_game(p.game);
    EXPECT_EQ(p.game.state.fall_polls, c.fall_polls) << c.level;
    const double expected = c.fall_polls * static_cast<double>(Console::kPassNanos);
    for (int row = 2; row <= 5; ++row)
      EXPECT_NEAR(static_cast<double>(first_seen[row + 1] - first_seen[row]), expected,
                  2.0 * Console::kPassNanos)
          << "level " << c.level << " row " << row;
  }
  // Level 1 falls one row a second, level 6 six rows a second.
  for (const auto& [level, rows_per_second] : std::vector<std::pair<int, double>>{{1, 1.0}, {6, 6.0}}) {
    Play p(level);
    std::int64_t at_row2 = -1, at_row5 = -1;
    p.con.on_poll = [&](ProbeConsole& con) {
      const GameState& s = p.game.state;
      if (s.piece_row == 2 && at_row2 < 0) at_row2 = con.now();
      if (s.piece_row == 5 && at_row5 < 0) {
        at_row5 = con.now();
        con.press(keys::kEscape);
      }
    };
    play_game(p.game);
    EXPECT_NEAR(static_cast<double>(at_row5 - at_row2) / 1e9, 3.0 / rows_per_second, 0.01) << level;
  }
}

TEST(GameLoop, FromLevel13NoKeyIsEverRead) {
  // No passes at all: the pieces fall one row per cycle until the game is lost.
  Play p(13);
  p.con.press(keys::kEscape);
  play_game(p.game);
  EXPECT_EQ(p.con.polls(), 0);
  EXPECT_EQ(p.game.state.game_over, 1);
  EXPECT_GT(p.game.state.score, 0);
  EXPECT_TRUE(p.con.key_waiting()) << "the Escape key was read";
}

TEST(GameLoop, EscapeEndsTheGameAtOnceLeavingThePieceDrawn) {
  Play p(1);
  p.con.at_tick(40, keys::kEscape);  // the piece has fallen two rows
  play_game(p.game);
  const GameState& s = p.game.state;
  EXPECT_EQ(p.con.tick(), 40);
  EXPECT_EQ(s.escape_pressed, 0);
  EXPECT_EQ(s.game_over, 0);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.piece_row, 3);
  EXPECT_EQ(occupied_cells(p.game, 1, 20), 0) << "the piece was fixed";
  expect_piece_drawn(p);
}

TEST(GameLoop, LostGameEndsAfterTheFallStep) {
  // The well fills up while the first piece is in its first interval: the
  // interval runs out, the fall step finds the piece blocked at its entry
  // row and the game ends with the piece still drawn.
  Play p(1);
  std::int64_t passes_at_fill = -1;
  p.con.on_poll = [&](ProbeConsole& con) {
    if (passes_at_fill >= 0) return;
    // Fill rows 2..20 but for one column that the piece does not cover.
    const GameState& s = p.game.state;
    std::set<int> covered;
    for (int cell = 1; cell <= 4; ++cell) covered.insert(s.piece_col + p.game.shapes.dx(s.piece_kind, s.piece_orient, cell));
    int gap = kFirstColumn;
    while (covered.count(gap)) ++gap;
    for (int row = 2; row <= 20; ++row) {
      for (int col = kFirstColumn; col <= kLastColumn; ++col) p.game.board.at(col, row) = col == gap ? 0 : 1;
      p.game.row_fill(row) = 9;
    }
    passes_at_fill = ConsoleProbe::passes_run(con);
  };
  play_game(p.game);
  EXPECT_EQ(p.game.state.game_over, 1);
  EXPECT_EQ(passes_at_fill, 0) << "filled at the first look for keys of the interval";
  EXPECT_EQ(ConsoleProbe::passes_run(p.con), 600) << "the piece did not get its whole interval";
  EXPECT_EQ(p.game.state.piece_row, 1);
  expect_piece_drawn(p);
}

// Lays out the well so that dropping the falling piece now fills row 20: row
// 20 is filled except under the piece's lowest cells; a marker cell stands in
// row 19 in a column the piece does not cover. Returns the marker's column.
int prepare_clearing_drop(Game& game) {
  for (int row = kFirstRow; row < kFloorRow; ++row) {
    for (int col = kFirstColumn; col <= kLastColumn; ++col) game.board.at(col, row) = 0;
    game.row_fill(row) = 0;
  }
  const GameState& s = game.state;
  int lowest = 0;
  for (int cell = 1; cell <= 4; ++cell) lowest = std::max<int>(lowest, game.shapes.dy(s.piece_kind, s.piece_orient, cell));
  std::set<int> bottom, covered;
  for (int cell = 1; cell <= 4; ++cell) {
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    covered.insert(col);
    if (game.shapes.dy(s.piece_kind, s.piece_orient, cell) == lowest) bottom.insert(col);
  }
  for (int col = kFirstColumn; col <= kLastColumn; ++col)
    if (!bottom.count(col)) {
      game.board.at(col, 20) = 2;
      ++game.row_fill(20);
    }
  int marker = kFirstColumn;
  while (covered.count(marker)) ++marker;
  game.board.at(marker, 19) = 3;
  game.row_fill(19) = 1;
  return marker;
}

TEST(GameLoop, LevelAdvanceAndTheInitialJunkRows) {
  // The tenth clearing landing of level 1 advances to level 2. Erasing at
  // each level restarts on an empty well without junk rows; keeping the
  // screen goes on in the same well.
  for (int keep_screen : {0, 1}) {
    SCOPED_TRACE(keep_screen);
    Play p(1, 10, keep_screen);
    int phase = 0;
    int marker = 0;
    p.con.on_poll = [&](ProbeConsole& con) {
      Game& g = p.game;
      const GameState& s = g.state;
      if (phase == 0) {
        // Ten junk rows at the start, scattered over rows 11..20.
        EXPECT_EQ(board_problem(g), "");
        EXPECT_EQ(occupied_cells(g, 1, 10), 0);
        EXPECT_GT(occupied_cells(g, 11, 20), 10);
        for (int row = 11; row <= 20; ++row) EXPECT_LT(g.row_fill(row), 10) << row;
        EXPECT_EQ(s.junk_density, 6);
        marker = prepare_clearing_drop(g);
        g.state.level_clears = 9;
        con.press(keys::kSpace);
        phase = 1;
      } else if (phase == 1 && s.level == 2) {
        EXPECT_EQ(s.piece_row, 1);
        EXPECT_EQ(s.fall_polls, 500);
        EXPECT_GT(s.score, 0);
        EXPECT_EQ(board_problem(g), "");
        EXPECT_EQ(con.text_at(2, 1, 11), "LEVEL =  2 ");
        if (keep_screen == 0) {
          EXPECT_EQ(occupied_cells(g, 1, 20), 0) << "no junk rows at a level restart";
          EXPECT_EQ(s.level_up, 0);
          // The well on the screen is blank but for the new piece.
          int drawn = 0;
          for (int row = 2; row <= 20; ++row)
            for (int col = 30; col <= 49; ++col) drawn += con.cell(row, col).ch != ' ';
          EXPECT_EQ(drawn, 8) << con.dump();
        } else {
          EXPECT_NE(g.board.at(marker, 20), 0) << "the well did not carry over";
          EXPECT_EQ(s.level_up, 1);
        }
        con.press(keys::kEscape);
        phase = 2;
      }
    };
    play_game(p.game);
    EXPECT_EQ(phase, 2) << p.con.dump();
    EXPECT_EQ(p.game.state.level, 2);
  }
}

TEST(GameLoop, EveryGameStartsAfresh) {
  // A second game on the same Game starts from score 0 at the chosen level,
  // whatever the first one left behind.
  Play p(3);
  p.game.state.score = 5000;
  p.game.state.level = 9;
  p.game.state.level_clears = 7;
  p.game.state.game_over = 1;
  p.game.state.level_up = 1;
  bool checked = false;
  p.con.on_poll = [&](ProbeConsole& con) {
    const GameState& s = p.game.state;
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.level_clears, 0);
    EXPECT_EQ(s.game_over, 0);
    EXPECT_EQ(s.level_up, 0);
    EXPECT_EQ(s.fall_polls, 400);
    EXPECT_EQ(con.text_at(1, 1, 11), "SCORE =  0 ");
    EXPECT_EQ(con.text_at(2, 1, 11), "LEVEL =  3 ");
    checked = true;
    con.press(keys::kEscape);
  };
  play_game(p.game);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vx
