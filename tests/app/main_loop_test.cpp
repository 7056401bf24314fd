#include "pieces/load_shapes.h"
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "game/shape_table.h"
#include "probe_console.h"
#include "console_probe.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A fresh folder for the high-score file of one test.
fs::path temp_folder() {
  static int counter = 0;
  const fs::path dir = fs::path(testing::TempDir()) /
                       ("vx_main_loop_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The last `n` tones recorded, as frequencies.
std::vector<double> last_tones(const TestConsole& con, std::size_t n) {
  std::vector<double> out;
  const auto& tones = con.tones();
  for (std::size_t i = tones.size() >= n ? tones.size() - n : 0; i < tones.size(); ++i)
    out.push_back(tones[i].freq_hz);
  return out;
}

std::vector<double> falling_sweep() {
  std::vector<double> out;
  for (int f = 1000; f >= 400; f -= 25) out.push_back(f);
  return out;
}

void expect_panel(const TestConsole& con) {
  const struct {
    int row, col;
    std::string text;
  } lines[] = {{11, 34, std::string(13, ' ')},
               {12, 34, "  GAME OVER  "},
               {13, 30, std::string(20, ' ')},
               {14, 30, "  PLAY AGAIN (Y/N)  "},
               {15, 30, std::string(20, ' ')}};
  for (const auto& line : lines) {
    const int length = static_cast<int>(line.text.size());
    EXPECT_EQ(con.text_at(line.row, line.col, length), line.text) << line.row << "\n" << con.dump();
    for (int c = line.col; c < line.col + length; ++c) {
      EXPECT_EQ(con.cell(line.row, c).fg, 7) << line.row << "," << c;
      EXPECT_EQ(con.cell(line.row, c).bg, 0) << line.row << "," << c;
    }
  }
}

TEST(GameOverSequence, SweepScorePanelAndTheAnswer) {
  const struct {
    std::string key;
    bool again;
  } cases[] = {{"Y", true},         {"y", true},          {"N", false},        {"n", false},
               {keys::kEnter, false}, {keys::kEscape, false}, {keys::kLeft, false}, {"x", false}};
  for (const auto& c : cases) {
    TestConsole con;
    Game game(con);
    game.state.score = 0;  // never beats the default table
    game.state.level = 4;
    game.state.game_over = 1;
    con.when_waiting(c.key);
    const bool again = game_over_sequence(game);
    EXPECT_EQ(again, c.again) << c.key;
    EXPECT_EQ(game.key_text, c.key);
    EXPECT_EQ(game.state.game_over, 0);
    EXPECT_EQ(con.text_at(1, 1, 11), "SCORE =  0 ");
    EXPECT_EQ(con.text_at(2, 1, 11), "LEVEL =  4 ");
    expect_panel(con);
    EXPECT_FALSE(con.shows("ENTER NAME"));
    ASSERT_EQ(con.tones().size(), 25U);
    EXPECT_EQ(last_tones(con, 25), falling_sweep());
    for (const auto& tone : con.tones()) EXPECT_EQ(tone.ticks, 1);
  }
}

TEST(GameOverSequence, KeysBeforeThePanelDoNotAnswer) {
  TestConsole con;
  Game game(con);
  con.type("y");           // typed ahead during play
  con.at_tick(10, "Y");    // during the sweep, which keeps the game waiting
  con.when_waiting("n");   // after the panel is up
  EXPECT_FALSE(game_over_sequence(game));
  EXPECT_EQ(game.key_text, "n");
  // The sweep kept the game waiting past tick 10, so "Y" came before the panel.
  EXPECT_GT(con.tones().back().queued_tick, 10);
  EXPECT_FALSE(con.key_waiting());
}

TEST(GameOverSequence, OnlyAScoreAboveTheTenthEntersTheTable) {
  const struct {
    std::int32_t score;
    std::int32_t tenth;
    bool enters;
  } cases[] = {{0, 0, false}, {50, 50, false}, {49, 50, false}, {51, 50, true}, {1, 0, true}};
  for (const auto& c : cases) {
    const fs::path dir = temp_folder();
    TestConsole con;
    con.real_folder = dir.string();  // the file is looked at on disk
    Game game(con);
    for (int rank = 1; rank <= 10; ++rank) game.high_scores.rank(rank) = {c.tenth + 10 * (10 - rank), "OLD"};
    game.state.score = c.score;
    if (c.enters) {
      con.when_shown("ENTER NAME (8 LETTERS)", "Z");
      con.press(keys::kEnter);
    }
    con.when_waiting("n");
    game_over_sequence(game);
    EXPECT_EQ(con.shows("ENTER NAME (8 LETTERS)"), c.enters) << c.score << " vs " << c.tenth;
    const HighScoreEntry& tenth = game.high_scores.rank(10);
    if (c.enters) {
      EXPECT_EQ(tenth.score, c.score);
      EXPECT_EQ(tenth.name, "Z");
      EXPECT_NE(file_text(dir / "HIGHSCOR").find("\"Z\""), std::string::npos);
    } else {
      EXPECT_EQ(tenth.score, c.tenth);
      EXPECT_EQ(tenth.name, "OLD");
      EXPECT_FALSE(fs::exists(dir / "HIGHSCOR"));
    }
    expect_panel(con);
    fs::remove_all(dir);
  }
}

// A main loop on a ProbeConsole with the shapes loaded and the high-score
// file in a folder of its own.
struct Session {
  Session() : dir(temp_folder()) {
    load_shapes(game.shapes);
    con.real_folder = dir.string();  // the file is looked at on disk
    con.stop_at_tick(60 * 60 * 18);
  }
  ~Session() { fs::remove_all(dir); }
  fs::path dir;
  ProbeConsole con{11};
  Game game{con};
};

TEST(MainLoop, YesPlaysAgainFromTheOptionsScreenAndAnythingElseEnds) {
  Session r;
  r.con.type("2\r0\r\r\r");
  r.con.when_shown("SCORE =", keys::kEscape);
  r.con.when_waiting("y");
  r.con.when_shown("Skill level (1-7)", "5");
  r.con.type("\r3\rn\r\r");
  r.con.when_shown("SCORE =", keys::kEscape);
  r.con.when_waiting(keys::kRight);
  run_main_loop(r.game);
  EXPECT_TRUE(r.con.script_done());
  EXPECT_EQ(r.game.settings.level, 5);
  EXPECT_EQ(r.game.settings.junk_rows, 3);
  EXPECT_EQ(r.game.settings.keep_screen, 1);
  EXPECT_EQ(r.game.state.level, 5);
  expect_panel(r.con);
  // Two games, each ended by its own sweep.
  int sweeps = 0;
  const auto& tones = r.con.tones();
  for (std::size_t i = 0; i + 25 <= tones.size(); ++i) {
    bool sweep = true;
    for (std::size_t k = 0; k < 25 && sweep; ++k) sweep = tones[i + k].freq_hz == 1000 - 25.0 * static_cast<double>(k);
    sweeps += sweep;
  }
  EXPECT_EQ(sweeps, 2);
}

TEST(MainLoop, EscapeRunsTheSameGameOverSequenceAsALostGame) {
  // One game is lost by dropping every piece at once, the other given up with
  // Escape after its first landing; both score, so both ask for a name.
  for (bool give_up : {false, true}) {
    SCOPED_TRACE(give_up);
    Session r;
    r.con.on_poll = [&](ProbeConsole& con) {
      // Every other poll only, so that a loop discarding keys comes to an end.
      if (con.polls() % 2 == 0) return;
      if (!con.shows("SCORE =") || con.shows("ENTER NAME") || con.shows("PLAY AGAIN")) return;
      if (give_up && r.game.state.score > 0) con.push_key(keys::kEscape);
      else con.push_key(keys::kSpace);
    };
    r.con.type("1\r0\r\r\r");
    r.con.when_shown("ENTER NAME (8 LETTERS)", "A");
    r.con.press(keys::kEnter);
    r.con.when_waiting("n");
    run_main_loop(r.game);
    EXPECT_TRUE(r.con.script_done());
    EXPECT_EQ(last_tones(r.con, 25), falling_sweep());
    EXPECT_EQ(r.game.state.game_over, 0);
    EXPECT_GT(r.game.state.score, 0);
    EXPECT_EQ(r.game.high_scores.rank(1).score, r.game.state.score);
    EXPECT_EQ(r.game.high_scores.rank(1).name, "A");
    expect_panel(r.con);
    // The score shown is the final one.
    std::ostringstream shown;
    shown << "SCORE =  " << r.game.state.score << ' ';
    EXPECT_EQ(r.con.text_at(1, 1, static_cast<int>(shown.str().size())), shown.str());
    if (give_up) {
      // The piece that was falling stays drawn where Escape left it.
      const GameState& s = r.game.state;
      const int row = s.piece_row + r.game.shapes.dy(s.piece_kind, s.piece_orient, 1);
      const int col = cell_screen_column(s.piece_col + r.game.shapes.dx(s.piece_kind, s.piece_orient, 1));
      EXPECT_EQ(r.con.cell(row, col).ch, 177);
    }
  }
}

TEST(StartUp, CreatesTheMissingFileAndLeavesTheInstructionsKeyPending) {
  Session r;
  r.con.when_waiting(keys::kEnter);  // the instructions wait for a key
  start_up(r.game);
  EXPECT_TRUE(fs::exists(r.dir / "HIGHSCOR"));
  for (int rank = 1; rank <= 10; ++rank) EXPECT_EQ(r.game.high_scores.rank(rank), (HighScoreEntry{0, "_______"}));
  EXPECT_EQ(ConsoleProbe::seedings(r.con), 1) << "the generator is seeded once per run";
  EXPECT_EQ(ConsoleProbe::draws_before_seeding(r.con), 0) << "a random number was drawn before seeding";
  EXPECT_GT(ConsoleProbe::random_draws(r.con), 0);  // the title and instructions draw colours
  EXPECT_EQ(r.game.cell_glyph, "\xB1\xB1");
  EXPECT_EQ(r.game.shapes.width(3, 1), 1);  // the long piece upright
  EXPECT_TRUE(r.con.shows("Press any Key to Continue"));
  EXPECT_EQ(r.con.poll_key(), keys::kEnter) << "the key that ended the instructions was consumed";
}

TEST(RunProgram, TheInstructionsKeyAnswersTheSkillLevel) {
  Session r;
  r.con.when_waiting(keys::kEnter);  // the instructions wait for a key
  r.con.type("4\rn\r\r");  // junk rows, erase, go on
  r.con.when_shown("SCORE =", keys::kEscape);
  r.con.when_waiting("N");
  run_program(r.game);
  EXPECT_TRUE(r.con.script_done());
  EXPECT_EQ(r.game.settings.level, 1);
  EXPECT_EQ(r.game.settings.junk_rows, 4);
  EXPECT_EQ(r.game.settings.keep_screen, 1);
  EXPECT_EQ(r.game.key_text, "N");
}

}  // namespace
}  // namespace vx
