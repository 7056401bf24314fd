// A run built from its plan: the high-score file at its place below and by
// its name above, where a recording keeps it; the place's own problem told
// first; and a recording replayed through another place to the same end.

#include "app/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/recording.h"
#include "scores/high_score_format.h"
#include "test_console.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;

// Ten scores no game of a few seconds beats: no name is asked for.
std::string full_table() {
  HighScoreTable table;
  for (int r = 1; r <= HighScoreTable::kRanks; ++r) table.rank(r) = {100000 - r, "KIM"};
  return format_high_scores(table);
}

// Through the title and the options, Escape as soon as play starts, and no
// second game.
void script_short_game(TestMachine& m) {
  m.when_waiting("1");
  m.type("\r0\rn\r");
  m.when_shown("Press Enter!", "\r");
  m.when_shown("SCORE", keys::kEscape);
  m.when_waiting("n");
}

std::vector<std::string> screen_rows(const Console& con) {
  std::vector<std::string> rows;
  for (int r = 1; r <= Screen::kRows; ++r) rows.push_back(con.screen().row_text(r));
  return rows;
}

TEST(Session, KeepsTheHighScoreFileAtItsPlaceAndRecordsItByItsName) {
  const std::string kName = Game::kHighScoreFile;
  const std::string kHexName = "4849474853434f52";  // HIGHSCOR
  const struct {
    const char* what;
    std::string place;
    std::string replay_place;  // where the replay's player keeps the file
  } cases[] = {
      {"in the current folder", kName, "/home/kim/.local/share/virxanel/HIGHSCOR"},
      {"among the player's data", "/home/kim/.local/share/virxanel/HIGHSCOR", kName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    Recorder recorder([&text](std::string_view line) { text += line; });
    TestMachine played(7);
    played.files[c.place] = full_table();
    SessionPlan plan;
    plan.recorder = &recorder;
    plan.high_score_place = c.place;
    Session session(played, std::move(plan));
    script_short_game(played);
    session.run();
    EXPECT_TRUE(played.script_done());
    EXPECT_EQ(session.game().high_score_place, c.place);
    EXPECT_EQ(session.game().high_scores.rank(1).name, "KIM") << "the table was read from its place";
    EXPECT_EQ(played.files.size(), 1u) << "no file was made anywhere else";
    EXPECT_EQ(played.files.count(c.place), 1u);
    EXPECT_NE(text.find("\nfile " + kHexName + " read "), std::string::npos) << text;
    EXPECT_EQ(text.find("virxanel"), std::string::npos) << "the recording tells no one where the file is";
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");

    Recording recording;
    std::string error;
    ASSERT_TRUE(parse_recording(text, recording, error)) << error;
    TestMachine shown(1);
    SessionPlan again;
    again.replay = std::move(recording);
    again.high_score_place = c.replay_place;
    Session replayed(shown, std::move(again));
    replayed.run();
    EXPECT_TRUE(replayed.replay_spent());
    EXPECT_EQ(screen_rows(replayed.console()), screen_rows(session.console()));
    EXPECT_EQ(replayed.game().high_scores, session.game().high_scores);
    EXPECT_TRUE(shown.files.empty()) << "a replay reads and writes no file of the player's";
  }
}

TEST(Session, TellsTheProblemsOfTheFileByItsPlaceAfterThoseOfThePlace) {
  const std::string place = "/home/kim/.local/share/virxanel/HIGHSCOR";
  TestMachine machine;
  machine.fail_storage(TestMachine::StorageFault::kMissingFolder);
  SessionPlan plan;
  plan.high_score_place = place;
  plan.high_score_problem = "cannot make /home/kim/.local/share/virxanel: Permission denied";
  Session session(machine, std::move(plan));
  EXPECT_THROW(session.run(), TestMachine::Stalled) << "it waits on the instructions page";
  EXPECT_EQ(session.game().high_score_problems,
            (Lines{"cannot make /home/kim/.local/share/virxanel: Permission denied",
                   "could not save high scores to " + place + ": No such file or directory"}));
}

}  // namespace
}  // namespace vx
