// Whole games from the options screen to "PLAY AGAIN (Y/N)", played by
// seeded players (pressing keys at random, or aiming each piece), with the
// well checked at every poll of play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "pieces/load_shapes.h"
#include "app/main_loop.h"
#include "console/keys.h"
#include "game/shape_table.h"
#include "placement.h"
#include "probe_console.h"
#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Plays on the game screen: the well's frame is up and neither the name
// prompt nor the game-over panel is shown.
bool in_play(const TestConsole& con) {
  return con.cell(1, 29).ch == 0xC9 && con.cell(1, 29).fg == 4 && con.text_at(12, 36, 9) != "GAME OVER" &&
         con.text_at(18, 1, 10) != "ENTER NAME";
}

struct Tally {
  long checked_polls = 0;
  long landings = 0;
  int games = 0;
  int advances = 0;
  std::string first_problem;
};


// The keys of a player: at random, or aiming each piece at the best place.
class Player {
 public:
  Player(std::uint32_t seed, bool aims) : random_(seed), aims_(aims) {}

  void on_poll(ProbeConsole& con, const Game& game) {
    if (aims_) aim(con, game);
    else press_at_random(con);
  }

 private:
  void press_at_random(ProbeConsole& con) {
    const auto roll = random_() % 1000;
    if (roll < 6) con.push_key(keys::kLeft);
    else if (roll < 12) con.push_key(keys::kRight);
    else if (roll < 16) con.push_key(keys::kUp);
    else if (roll < 18) con.push_key(keys::kSpace);
    else if (roll < 19) con.push_key("K");
  }

  void aim(ProbeConsole& con, const Game& game) {
    const GameState& s = game.state;
    if (s.score != planned_at_score_ || !planned_) {
      // A new piece: choose its place.
      planned_ = true;
      planned_at_score_ = s.score;
      presses_ = 0;
      std::optional<int> best;
      for (int orient = 1; orient <= 4; ++orient)
        for (int col = kFirstColumn - 1; col + game.shapes.width(s.piece_kind, orient) <= kLastColumn; ++col)
          if (const auto value = placement_value(game, orient, col); value && (!best || *value > *best)) {
            best = value;
            target_orient_ = orient;
            target_col_ = col;
          }
      if (!best) target_orient_ = 0;
    }
    // A move refused at the entry row ends the game: wait for the first fall.
    if (s.piece_row < 2 || random_() % 4 != 0) return;
    std::string key = keys::kSpace;
    if (target_orient_ != 0 && ++presses_ < 12) {
      if (s.piece_orient != target_orient_) key = keys::kUp;
      else if (s.piece_col < target_col_) key = keys::kRight;
      else if (s.piece_col > target_col_) key = keys::kLeft;
    }
    con.push_key(key);
  }

  std::mt19937 random_;
  bool aims_;
  bool planned_ = false;
  std::int32_t planned_at_score_ = -1;
  int target_orient_ = 0;
  int target_col_ = 0;
  int presses_ = 0;
};

// Two games, answered `first` and `second` on the options screen.
void play_games(std::uint64_t seed, bool aims, const std::string& first, const std::string& second,
                Tally& tally) {
  // A folder of its own: the same tests of other builds may run meanwhile.
  const vx::testing::TempFolder folder;
  const fs::path& dir = folder.path();

  ProbeConsole con(seed);
  Game game(con);
  load_shapes(game.shapes);
  con.real_folder = dir.string();  // the file is looked at on disk
  con.stop_at_tick(24 * 60 * 60 * 18);

  Player player(static_cast<std::uint32_t>(seed), aims);
  std::int32_t last_score = 0;
  std::int16_t last_level = 0;
  con.on_poll = [&](ProbeConsole& c) {
    if (!in_play(c)) return;
    ++tally.checked_polls;
    if (game.state.score == 0) last_level = game.state.level;  // a new game
    if (game.state.level > last_level) {
      tally.advances += game.state.level - last_level;
      last_level = game.state.level;
    }
    if (game.state.score != last_score) {
      if (game.state.score < last_score && game.state.score != 0) tally.first_problem = "the score went down";
      if (game.state.score > last_score) ++tally.landings;
      last_score = game.state.score;
    }
    if (tally.first_problem.empty()) {
      const std::string problem = board_problem(game);
      if (!problem.empty()) tally.first_problem = problem + "\n" + c.dump();
      else if (!piece_inside_columns(game))
        tally.first_problem = "the piece left the well at column " + std::to_string(game.state.piece_col);
    }
    player.on_poll(c, game);
  };

  // Each step waits for its own screen: a text left from the screen before
  // would let it fire too early.
  con.type(first + "\r");
  con.when_shown("ENTER NAME (8 LETTERS)", "F");
  con.type("IRST\r");
  con.when_waiting("y");
  con.when_shown("Skill level (1-7)", second.substr(0, 1));
  con.type(second.substr(1) + "\r");
  con.when_shown("ENTER NAME (8 LETTERS)", "S");
  con.type("ECOND\r");
  con.when_waiting("n");
  run_main_loop(game);

  EXPECT_TRUE(con.script_done()) << con.dump();
  EXPECT_TRUE(con.shows("PLAY AGAIN (Y/N)"));
  EXPECT_EQ(game.settings.level, second[0] - '0');
  EXPECT_GE(game.state.level, game.settings.level);
  EXPECT_TRUE(fs::exists(dir / "HIGHSCOR"));
  // Both players are in the table, the better one first.
  const bool first_better = game.high_scores.rank(1).name == "FIRST";
  EXPECT_EQ(game.high_scores.rank(1).name, first_better ? "FIRST" : "SECOND");
  EXPECT_EQ(game.high_scores.rank(2).name, first_better ? "SECOND" : "FIRST");
  EXPECT_EQ(game.high_scores.rank(first_better ? 2 : 1).score, game.state.score);
  fs::remove_all(dir);
  tally.games += 2;
}

TEST(WholeGames, TheWellStaysSoundThroughRandomPlay) {
  Tally tally;
  // Answers: skill level, junk rows, erase at each level.
  const struct {
    std::uint64_t seed;
    bool aims;
    const char* first;
    const char* second;
  } players[] = {
      {3, false, "1\r10\rn\r", "7\r10\ry\r"},
      {17, false, "1\r10\ry\r", "7\r10\rn\r"},
      {5, true, "1\r0\ry\r", "6\r2\rn\r"},
      {2024, true, "3\r4\rn\r", "7\r0\ry\r"},
  };
  for (const auto& p : players) {
    SCOPED_TRACE(p.seed);
    play_games(p.seed, p.aims, p.first, p.second, tally);
    EXPECT_EQ(tally.first_problem, "");
  }
  EXPECT_EQ(tally.games, 8);
  // The aiming players clear rows and climb levels, through the restarts
  // on an empty well and the periodic junk rows.
  EXPECT_GT(tally.landings, 600) << "too few landings to say much";
  EXPECT_GE(tally.advances, 10);
  EXPECT_GT(tally.checked_polls, 10000);
}

}  // namespace
}  // namespace vx
