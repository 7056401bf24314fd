// Soak: whole games with random settings (bad answers among them) and a
// player pressing random keys, from the options screen to PLAY AGAIN N.
// After every landing the well must be sound: RowFill counts the cells of
// each row, the floor rows are whole, and the falling piece never leaves the
// well's columns. Each game saves its high scores to the same file, which
// must always load as a whole table, best first.
//
// VX_SOAK_GAMES sets the number of games (200 by default; `make soak` plays
// 10,000). A failure names the seed of its game, and writes the game's
// recording beside the tests (soak-failure-<seed>.vxr), which
// `virxanel --replay FILE` shows again exactly. So that it does, each game
// runs the whole program, and the checks at each poll only look: a key
// query there would be a wait of the door that the replay has not.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/recording.h"
#include "game/game.h"
#include "app/main_loop.h"
#include "game/board.h"
#include "console/keys.h"
#include "game/shape_table.h"
#include "scores/high_score_file.h"
#include "scores/high_score_format.h"
#include "progress.h"
#include "probe_console.h"
#include "test_console.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

int soak_games() {
  const char* text = std::getenv("VX_SOAK_GAMES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 200;
}

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[rng() % from.size()];
}

// What the player types at the options screen: for each question a few
// rejected answers, then one that is taken (in one of its many spellings).
std::string options_answers(std::mt19937& rng) {
  static const std::vector<std::string> bad_level = {"8",     "-1",    "99999", "1e9", "&HFFFFF", "7.5",
                                                     "-0.6", "1e9999", "&O77777777", "32768", "9,1"};
  static const std::vector<std::string> good_level = {"1", "2", "3", "4", "5", "6", "7", " 3", "3.4",
                                                      "&H5", "2.5", "", "abc", "6.5", "\t7", "1,9"};
  static const std::vector<std::string> bad_junk = {"11", "-1", "1e5", "&H10", "-0.6", "10.6", "65536"};
  static const std::vector<std::string> good_junk = {"0", "1", "2", "3", "5", "8", "10", "", "x", "9.5", "&O7"};
  static const std::vector<std::string> erase = {"y", "n", "N", "Y", "", "no", "maybe", " n", "\"n\"", "yes"};
  std::string keys;
  for (int i = static_cast<int>(rng() % 3); i > 0; --i) keys += pick(rng, bad_level) + "\r";
  keys += pick(rng, good_level) + "\r";
  for (int i = static_cast<int>(rng() % 3); i > 0; --i) keys += pick(rng, bad_junk) + "\r";
  keys += pick(rng, good_junk) + "\r";
  keys += pick(rng, erase) + "\r";
  keys += rng() % 2 ? "\r" : "q";  // the "Press Enter" key: any key goes on
  return keys;
}

std::string random_name(std::mt19937& rng) {
  static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789 ,\"-_";
  std::string name;
  for (int i = static_cast<int>(rng() % 12); i > 0; --i) name += letters[rng() % letters.size()];
  return name + "\r";
}

// The soak looks at the game whenever it looks for keys (ProbeConsole):
// during play that is in the passes of a fall interval, where the Board and
// the piece are at rest between two events; the tone waits inside a landing,
// which see them half way through an update, are not looked in.
using SoakConsole = ProbeConsole;

struct Tally {
  int games = 0;
  long landings = 0;
  int escapes = 0;
  int names = 0;
  int levels_seen[8] = {};
  std::string first_problem;
};

// The Board, a row a line: '#' occupied, '.' empty, and the row's count.
std::string board_text(const Game& game) {
  std::string out;
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    for (int col = kFirstColumn; col <= kLastColumn; ++col) out += game.board.at(col, row) != 0 ? '#' : '.';
    // Appended piece by piece: GCC 12 at -O2 mistakes a chain of string
    // temporaries for an overlapping copy (-Wrestrict).
    out += ' ';
    out += std::to_string(game.row_fill(row));
    out += '\n';
  }
  const GameState& s = game.state;
  out += "piece kind ";
  out += std::to_string(s.piece_kind);
  out += " orient ";
  out += std::to_string(s.piece_orient);
  out += " at col ";
  out += std::to_string(s.piece_col);
  out += " row ";
  out += std::to_string(s.piece_row);
  out += '\n';
  return out;
}

// The well as it must be between two events of play; "" when it is.
std::string well_problem(const Game& game) {
  for (int row = kFirstRow; row < kFloorRow; ++row) {
    int count = 0;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) count += game.board.at(col, row) != 0;
    if (count != game.row_fill(row))
      return "row " + std::to_string(row) + " holds " + std::to_string(count) + " cells but RowFill says " +
             std::to_string(game.row_fill(row)) + "\n" + board_text(game);
  }
  for (int row = kFloorRow; row <= kLastRow; ++row)
    for (int col = kFirstColumn; col <= kLastColumn; ++col)
      if (game.board.at(col, row) == 0)
        return "floor row " + std::to_string(row) + " has a hole at column " + std::to_string(col);
  return "";
}

std::string piece_problem(const Game& game) {
  const GameState& s = game.state;
  if (s.piece_kind < 1 || s.piece_kind > 7 || s.piece_orient < 1 || s.piece_orient > 4)
    return "piece kind " + std::to_string(s.piece_kind) + " orientation " + std::to_string(s.piece_orient);
  for (int cell = 1; cell <= 4; ++cell) {
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    if (col < kFirstColumn || col > kLastColumn)
      return "the piece reaches column " + std::to_string(col) + " (piece_col " + std::to_string(s.piece_col) + ")";
  }
  if (s.piece_row < 1 || s.piece_row > 20) return "piece_row " + std::to_string(s.piece_row);
  return "";
}

// The file holds ten readable records, best first.
std::string file_problem(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "HIGHSCOR cannot be opened";
  std::stringstream bytes;
  bytes << in.rdbuf();
  int readable = 0;
  const HighScoreTable table = parse_high_scores(bytes.str(), readable);
  if (readable != HighScoreTable::kRanks) return "HIGHSCOR holds " + std::to_string(readable) + " readable records";
  for (int r = 2; r <= HighScoreTable::kRanks; ++r)
    if (table.rank(r).score > table.rank(r - 1).score) return "HIGHSCOR is not best first at rank " + std::to_string(r);
  return "";
}

void play_one(std::uint64_t seed, const fs::path& dir, Tally& tally) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  SoakConsole con(seed);
  Game game(con);
  con.real_folder = dir.string();  // the games share one file on disk
  con.record_tones(false);
  // The recording: the seed the program seeds with, the high scores that
  // earlier games left, and every key the door takes.
  std::string recording;
  Recorder recorder([&recording](std::string_view line) { recording += line; });
  recorder.seed(seed);
  StoredFile start_scores;
  if (std::ifstream in(dir / "HIGHSCOR", std::ios::binary); in) {
    std::stringstream bytes;
    bytes << in.rdbuf();
    start_scores.status = StoredFile::Status::kRead;
    start_scores.bytes = bytes.str();
  }
  recorder.file("HIGHSCOR", start_scores);
  con.set_journal(&recorder);
  const bool clean_so_far = tally.first_problem.empty();
  // Several hours of virtual play: a game that never ends is a hang.
  con.stop_at_tick(18LL * 3600 * 3);

  const auto problem = [&](const std::string& what) {
    if (tally.first_problem.empty())
      tally.first_problem = "seed " + std::to_string(seed) + ", level " + std::to_string(game.settings.level) +
                            ", junk " + std::to_string(game.settings.junk_rows) + ", keep " +
                            std::to_string(game.settings.keep_screen) + ": " + what + "\n" + con.dump();
  };

  std::int32_t last_score = -1;
  std::int16_t last_row = 0;
  bool named = false;
  std::string last_good;
  std::string recent_keys;  // the keys of the current piece, for the report
  // The name, typed once its prompt is up.
  con.autopilot = [&](TestConsole& c) {
    if (!named && c.text_at(18, 1, 10) == "ENTER NAME") {
      named = true;
      ++tally.names;
      for (char ch : random_name(rng)) c.push_key(std::string(1, ch));
    }
  };
  con.on_poll = [&](SoakConsole& c) {
    const bool in_well = c.cell(1, 29).ch == 0xC9 && c.cell(12, 36).ch != 'G' && c.text_at(18, 1, 10) != "ENTER NAME";
    if (!in_well) return;
    // A new piece (or a score) means the last one landed.
    if (game.state.score != last_score || game.state.piece_row < last_row) {
      if (last_score >= 0) ++tally.landings;
      recent_keys.clear();
      last_score = game.state.score;
      const std::string w = well_problem(game);
      if (!w.empty()) problem(last_good.empty() ? w : w + "before the landing:\n" + last_good);
      else if (std::getenv("VX_SOAK_DEBUG")) last_good = board_text(game);
    }
    last_row = game.state.piece_row;
    const std::string p = piece_problem(game);
    if (!p.empty()) problem(p + "last keys: " + recent_keys);
    const auto press = [&](const std::string& key, const char* name) {
      c.push_key(key);
      recent_keys += name;
    };
    const auto roll = rng() % 100000;
    if (roll < 500) press(keys::kLeft, "<");
    else if (roll < 1000) press(keys::kRight, ">");
    else if (roll < 1400) press(keys::kUp, "^");
    else if (roll < 1700) press(keys::kSpace, "_");
    else if (roll < 1800) press(std::string(1, "KMHkmhA a\r"[rng() % 10]), "?");
    else if (roll < 1850) press(keys::kDown, "v");
    else if (roll < 1852) {
      press(keys::kEscape, "E");
      ++tally.escapes;
    }
  };

  // The key that leaves the instructions page is the first of the answers.
  const std::string answers = options_answers(rng);
  con.when_waiting(answers.substr(0, 1));
  con.type(answers.substr(1));
  con.when_waiting("n");
  try {
    run_program(game);
    recorder.end();
  } catch (const TestConsole::TimeLimit&) {
    problem("the game did not end within three hours of virtual play");
  }
  ++tally.games;
  if (game.settings.level >= 1 && game.settings.level <= 7) ++tally.levels_seen[game.settings.level];
  if (!con.script_done()) problem("the game ended before PLAY AGAIN was answered");
  const std::string f = file_problem(dir / "HIGHSCOR");
  if (!f.empty()) problem(f + (game.high_score_problems.empty() ? "" : " (" + game.high_score_problems.front() + ")"));
  if (clean_so_far && !tally.first_problem.empty()) {
    const fs::path file = fs::absolute("soak-failure-" + std::to_string(seed) + ".vxr");
    std::ofstream out(file, std::ios::binary);
    out << recording;
    tally.first_problem += out.flush() ? "\nrecorded in " + file.string() + " (virxanel --replay " + file.string() + ")"
                                       : "\ncannot write the recording " + file.string();
  }
}

TEST(Soak, RandomGamesKeepTheWellAndTheHighScoresSound) {
  // A folder of this run's own: soak runs of other builds may share /tmp.
  const fs::path dir = fs::path(testing::TempDir()) / ("vx_soak_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Tally tally;
  const int games = soak_games();
  // Progress goes to stderr, where the test framework writes nothing.
  SoakProgress progress(games, stderr, ::isatty(STDERR_FILENO) != 0);
  for (int i = 0; i < games && tally.first_problem.empty(); ++i) {
    play_one(1000 + static_cast<std::uint64_t>(i), dir, tally);
    progress.update(tally.games, tally.landings);
  }
  progress.finish(tally.games, tally.landings,
                  ", " + std::to_string(tally.names) + " names, " + std::to_string(tally.escapes) + " escapes");

  if (!tally.first_problem.empty()) ADD_FAILURE() << tally.first_problem;
  EXPECT_EQ(tally.games, games);
  // The player really played: pieces landed, names were entered, some
  // games were given up with Escape and levels were varied.
  EXPECT_GT(tally.landings, 5L * games);
  EXPECT_GT(tally.names, 0);
  EXPECT_GT(tally.escapes, 0);
  int levels = 0;
  for (int l = 1; l <= 7; ++l) levels += tally.levels_seen[l] > 0;
  EXPECT_GE(levels, games >= 50 ? 5 : 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vx
