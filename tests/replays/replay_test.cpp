// The recorded games of this folder, replayed headless in virtual time: each
// must end on the screen, score and level written beside it, and show what
// it was recorded for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "console/recording.h"
#include "game/board.h"
#include "game/game.h"
#include "replay_files.h"
#include "scores/high_score_format.h"
#include "console_probe.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = VX_REPLAY_DIR;

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Replayed {
  Expectation ending;
  bool done = false;          // every recorded key was taken
  bool cut_short = false;     // it waited for a key the recording does not have
  int start_level = 0;        // chosen on the options screen
  int junk_setting = 0;
  int first_junk_cells = -1;  // occupied cells of the bottom rows at the first poll of play
  HighScoreTable table;
  int replacements = 0;
};

Replayed replay(const Recording& recording) {
  PollingMachine shown(1);  // another seed and no keys: all comes from the recording
  SessionPlan plan;
  plan.replay = recording;
  Session session(shown, std::move(plan));
  const Console& con = session.console();
  const Game& game = session.game();
  Replayed out;
  shown.on_poll = [&] {
    if (out.first_junk_cells >= 0 || con.screen().cell(1, 29).ch != 0xC9) return;
    out.first_junk_cells = 0;
    for (int row = kFloorRow - 5; row < kFloorRow; ++row)
      for (int col = kFirstColumn; col <= kLastColumn; ++col) out.first_junk_cells += game.board.at(col, row) != 0;
  };
  try {
    session.run();
  } catch (const TestMachine::Stalled&) {
    out.cut_short = true;
  }
  out.ending = expectation_of(con.screen(), game.state.score, game.state.level);
  out.done = session.replay_spent() && ConsoleProbe::pending_keys(con) == 0;
  out.start_level = game.settings.level;
  out.junk_setting = game.settings.junk_rows;
  out.table = game.high_scores;
  out.replacements = shown.replacements();
  return out;
}

bool has_name(const HighScoreTable& table, const std::string& name) {
  return std::any_of(table.entries.begin(), table.entries.end(),
                     [&](const HighScoreEntry& e) { return e.name == name; });
}

// What each recording was made to show.
const struct Case {
  const char* name;
  bool advances;     // the level went up during the game
  int junk_rows;     // asked for on the options screen
  const char* player;
  bool old_table;    // it started from a HIGHSCOR of others' scores
} kCases[] = {
    {"level_advance", true, 0, "CLIMBER", false},
    {"junk_rows", false, 5, "DIGGER", false},
    {"high_score_name", false, 0, "ZOE", true},
};

TEST(Replays, TheFolderHoldsEveryRecordingAndItsExpectation) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(kFolder))
    if (entry.path().extension() == ".vxr") found.push_back(entry.path().stem().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> wanted;
  for (const Case& c : kCases) wanted.push_back(c.name);
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(found, wanted);
  for (const std::string& name : found) EXPECT_TRUE(fs::exists(kFolder / (name + ".expect"))) << name;
}

TEST(Replays, EachEndsAsRecordedAndShowsWhatItWasMadeFor) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = read_whole(kFolder / (std::string(c.name) + ".vxr"));
    EXPECT_GT(text.size(), 0u);
    EXPECT_LT(text.size(), 8000u) << "a recording stays a few KB";
    Recording recording;
    std::string error;
    ASSERT_TRUE(parse_recording(text, recording, error)) << error;
    EXPECT_TRUE(recording.ended);
    Expectation expected;
    ASSERT_TRUE(parse_expectation(read_whole(kFolder / (std::string(c.name) + ".expect")), expected, error))
        << error;

    const Replayed r = replay(recording);
    EXPECT_TRUE(r.done) << "keys left over";
    EXPECT_EQ(r.cut_short, !recording.ended);
    EXPECT_EQ(r.ending.score, expected.score);
    EXPECT_EQ(r.ending.level, expected.level);
    for (int row = 0; row < Screen::kRows; ++row)
      EXPECT_EQ(escape_row(r.ending.rows[row]), escape_row(expected.rows[row])) << "screen row " << row + 1;
    EXPECT_EQ(r.replacements, 0) << "a replay never writes the real file";

    // What the game was recorded for.
    EXPECT_GT(r.ending.score, 0);
    if (c.advances) {
      EXPECT_GT(r.ending.level, r.start_level);
    } else {
      EXPECT_EQ(r.ending.level, r.start_level);
    }
    EXPECT_EQ(r.junk_setting, c.junk_rows);
    if (c.junk_rows > 0) {
      EXPECT_GT(r.first_junk_cells, 0) << "no junk rows at the start";
    } else {
      EXPECT_EQ(r.first_junk_cells, 0) << "junk in a well that was to start empty";
    }
    EXPECT_TRUE(has_name(r.table, c.player));
    const auto rank = std::find_if(r.table.entries.begin(), r.table.entries.end(),
                                   [&](const HighScoreEntry& e) { return e.name == c.player; });
    if (rank != r.table.entries.end()) {
      EXPECT_EQ(rank->score, r.ending.score);
    }

    // The name game began from others' table and pushed its last one out.
    ASSERT_EQ(recording.files.count("HIGHSCOR"), 1u);
    const StoredFile& start = recording.files.at("HIGHSCOR");
    EXPECT_EQ(start.status == StoredFile::Status::kRead, c.old_table);
    if (c.old_table) {
      int readable = 0;
      const HighScoreTable before = parse_high_scores(start.bytes, readable);
      EXPECT_EQ(readable, HighScoreTable::kRanks);
      EXPECT_FALSE(has_name(before, c.player));
      EXPECT_GT(r.ending.score, before.rank(HighScoreTable::kRanks).score);
      EXPECT_FALSE(has_name(r.table, before.rank(HighScoreTable::kRanks).name)) << "the tenth stayed in";
      EXPECT_TRUE(has_name(r.table, before.rank(1).name));
    }
  }
}

// Recordings that once made a replay spin at full speed for ever: a key
// recorded at a pass of a wait that has no passes (the instructions page,
// the line input of the options, the ready line, the play-again question).
// The fuzzer found them; each must now replay to its end, every key taken.
TEST(Replays, RecordingsThatOnceSpunReplayToTheirEnd) {
  const fs::path corpus = VX_RECORDING_CORPUS;
  for (const char* name : {"hang_instructions", "hang_skill_level", "hang_ready_line", "hang_play_again"}) {
    SCOPED_TRACE(name);
    const std::string text = read_whole(corpus / name);
    ASSERT_FALSE(text.empty());
    Recording recording;
    std::string error;
    ASSERT_TRUE(parse_recording(text, recording, error)) << error;
    const Replayed r = replay(recording);
    EXPECT_TRUE(r.done) << "recorded keys were never taken";
  }
}

TEST(Replays, ExpectationsReadBackAsWritten) {
  Expectation e;
  e.score = 12345;
  e.level = 4;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string row(Screen::kCols, ' ');
    for (int c = 0; c < Screen::kCols; ++c) row[c] = static_cast<char>((r * Screen::kCols + c) % 256);
    e.rows.push_back(row);
  }
  e.rows[3][7] = '\\';
  Expectation back;
  std::string error;
  ASSERT_TRUE(parse_expectation(format_expectation(e), back, error)) << error;
  EXPECT_EQ(back, e);
  const std::string text = format_expectation(e);
  const std::vector<std::string> damaged_texts = {text.substr(0, text.size() / 2), "score 1\nlevel 1\n",
                                                 text + "row \\x4\n", text + "move 3\n"};
  for (const std::string& damaged : damaged_texts)
    EXPECT_FALSE(parse_expectation(damaged, back, error)) << damaged;
}

}  // namespace
}  // namespace vx
