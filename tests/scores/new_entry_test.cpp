/*
 * Checks high scores from the rank a score earns, through the shift of lower entries and the
 * cleaning of a typed name, up to the drawn table and the stored text. The first tests call those
 * steps directly on small tables. The fixture tests then run the whole entry against a scripted
 * console whose in-memory files stand in for the disk. Two helpers turn score lists into tables
 * and back, and one shared check compares the screen with a table cell by cell, so drawing and
 * entry are held to the same layout.
 */
#include "scores/new_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "scores/high_score_format.h"
#include "scores/high_score_rank.h"
#include "scores/table_display.h"
#include "test_console.h"

namespace vx {
namespace {

// Names follow position: ten scores get "A" to "J", so a test can tell which of two equal scores
// moved. The list must not be longer than the table, since the index is not checked.
HighScoreTable table_of(const std::vector<std::int32_t>& scores) {
  HighScoreTable table;
  for (std::size_t i = 0; i < scores.size(); ++i)
    table.entries[i] = {scores[i], std::string(1, static_cast<char>('A' + i))};
  return table;
}

std::vector<std::int32_t> scores_of(const HighScoreTable& table) {
  std::vector<std::int32_t> out;
  for (const auto& e : table.entries) out.push_back(e.score);
  return out;
}

TEST(InsertRank, NewScoresGoAboveEqualOnes) {
  const std::vector<std::int32_t> part = {500, 400, 300, 300, 200, 100, 90, 80, 70, 60};
  struct Case {
    std::vector<std::int32_t> table;
    std::int32_t score;
    int rank;  // 11: does not enter
  };
  // The rank is that of the first entry not above the score: 300 passes 500 and 400 and takes 3,
  // ahead of both older 300s. 65 is below the ninth (70) but above the tenth (60), so it takes 10.
  // The last row holds both ends of the 32-bit range, where comparing by subtraction would
  // overflow.
  const std::vector<Case> cases = {
      {part, 300, 3},
      {part, 501, 1},
      {part, 500, 1},
      {part, 65, 10},
      {part, 70, 9},
      {part, 60, 11},   // equal to the tenth
      {part, 59, 11},
      {part, -5, 11},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 11},
      {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 8, 1},
      {{0, -1, -2, -3, -4, -5, -6, -7, -8, -9}, -8, 9},
      {{2147483647, 0, 0, 0, 0, 0, 0, 0, 0, -2147483647 - 1}, 2147483647, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(insert_rank(table_of(c.table), c.score), c.rank) << c.score;
}

TEST(PlaceHighScore, MovesTheLowerEntriesDownAndDropsTheTenth) {
  HighScoreTable table = table_of({500, 400, 300, 300, 200, 100, 90, 80, 70, 60});
  EXPECT_EQ(place_high_score(table, 300, "NEW"), 3);
  EXPECT_EQ(scores_of(table), (std::vector<std::int32_t>{500, 400, 300, 300, 300, 200, 100, 90, 80, 70}));
  EXPECT_EQ(table.rank(3).name, "NEW");
  EXPECT_EQ(table.rank(4).name, "C");  // the older 300s follow in their order
  EXPECT_EQ(table.rank(5).name, "D");
  EXPECT_EQ(table.rank(10).name, "I");

  // The tenth is now 70, because the 60 was pushed out above. Another 70 therefore ties and must
  // leave the table untouched, while 75 replaces only the last entry.
  const HighScoreTable before = table;
  EXPECT_EQ(place_high_score(table, 70, "NO"), 11);
  EXPECT_EQ(table, before);
  EXPECT_EQ(place_high_score(table, 75, "LAST"), 10);
  EXPECT_EQ(table.rank(10), (HighScoreEntry{75, "LAST"}));
  EXPECT_EQ(table.rank(9), before.rank(9));
}

TEST(TypedHighScoreName, StringFieldCutToEightWithoutQuotesOrControls) {
  struct Case {
    std::string line;
    std::string name;
  };
  // A comma ends the name unless it stands inside quotes. Leading blanks go, but trailing ones
  // stay, as do bytes from 0x80 up.
  const std::vector<Case> cases = {
      {"ABCDEFGHIJKL", "ABCDEFGH"},
      {"", ""},
      {"   ANN", "ANN"},
      {"ANN, BOB", "ANN"},
      {"\"ANN, BOB\"", "ANN, BOB"},
      {"AB\"CD\"EFGHIJ", "ABCDEFGH"},  // quotes are dropped before the cut
      {"A\x1A\tB\x01", "AB"},
      {"\xB1\xFF\x80 x ", "\xB1\xFF\x80 x "},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_high_score_name(c.line), c.name) << c.line;
}

// The table's cells: heading, ten scores and names, at their colours.
void expect_table(const TestConsole& con, const HighScoreTable& table) {
  EXPECT_EQ(con.text_at(4, 7, 11), "HIGH SCORES");
  // Each cell is compared with its own character, so only the colours, 12 on 0, can fail here.
  for (int col = 7; col <= 17; ++col) EXPECT_EQ(con.cell(4, col), (Cell{con.cell(4, col).ch, 12, 0})) << col;
  for (int rank = 1; rank <= 10; ++rank) {
    const int row = 5 + rank;
    const HighScoreEntry& e = table.rank(rank);
    // Built piece by piece: GCC 12 at -O2 mistakes a chain of string
    // temporaries for an overlapping copy (-Wrestrict).
    std::string number = " ";
    // The number takes its digits plus two cells. Nine digits end at column 11; ten would run into
    // the name at column 12, so tables checked here need shorter scores.
    number += std::to_string(e.score);
    number += ' ';
    EXPECT_EQ(con.text_at(row, 1, static_cast<int>(number.size())), number) << rank;
    for (int col = 1; col <= static_cast<int>(number.size()); ++col) EXPECT_EQ(con.cell(row, col).fg, 4) << rank;
    std::string shown = e.name;
    // Eight blanks must follow the name in its own colours, which proves that a longer name drawn
    // there earlier is wiped.
    shown.append(8, ' ');
    EXPECT_EQ(con.text_at(row, 12, static_cast<int>(shown.size())), shown) << rank;
    for (int col = 12; col < 12 + static_cast<int>(shown.size()); ++col) {
      EXPECT_EQ(con.cell(row, col).fg, 9) << rank << " col " << col;
      EXPECT_EQ(con.cell(row, col).bg, 0) << rank << " col " << col;
    }
  }
}

TEST(DrawHighScoreTable, DrawsEveryRankAtItsRowsColumnsAndColours) {
  TestConsole con;
  Game game(con);
  // A background the table does not use: cells the drawing skips keep 3, and cells it writes must
  // show 0.
  con.set_color(2, 3);
  con.clear_screen();
  draw_high_score_table(game);
  expect_table(con, game.high_scores);
  EXPECT_EQ(con.text_at(6, 1, 18), " 0         _______");
  EXPECT_EQ(con.row_text(5), std::string(80, ' '));  // row 5 is not written
  EXPECT_EQ(con.cell(5, 1).bg, 3);

  // Longer scores and a shorter name over a longer one leave no strays.
  game.high_scores.rank(1) = {1234567, "ZED"};
  game.high_scores.rank(2) = {99, "12345678"};
  draw_high_score_table(game);
  expect_table(con, game.high_scores);
  EXPECT_EQ(con.text_at(6, 1, 30), " 1234567   ZED                ");
  EXPECT_EQ(con.text_at(7, 12, 17), "12345678         ");
}

// The console is declared before the game because the game is constructed from it.
struct NewEntry : ::testing::Test {
  TestConsole con;
  Game game{con};
  // What the in-memory storage holds under the high-score name.
  std::string stored() { return con.files[Game::kHighScoreFile]; }
  // The table as the game loaded it from the file.
  NewEntry() {
    game.high_scores = table_of({500, 400, 300, 300, 200, 100, 90, 80, 70, 60});
    con.files[Game::kHighScoreFile] = format_high_scores(game.high_scores);
    con.clear_screen();
  }
};

TEST_F(NewEntry, KeysBeforeThePromptAreDiscardedAndTheNameIsCutToEight) {
  game.state.score = 300;
  const std::int64_t start = con.tick();
  // If these early keys survived the pause, "ZQ" and Enter would answer the prompt before the real
  // name was typed.
  con.press("Z");                   // from the last moments of play
  con.at_tick(start + 20, "Q");     // during the pause
  con.at_tick(start + 35, keys::kEnter);  // still during the pause
  // Each key waits for the prompt to be on screen, so none can fall into the pause.
  for (char c : std::string("ABCDEFGHIJKL\r")) con.when_shown("ENTER NAME (8 LETTERS)", std::string(1, c));
  enter_new_high_score(game);

  EXPECT_GE(con.tick() - start, 36);
  EXPECT_TRUE(con.script_done());
  EXPECT_EQ(con.text_at(18, 1, 22), "ENTER NAME (8 LETTERS)");
  // The echo shows all twelve letters; the cut to eight applies only to the stored name.
  EXPECT_EQ(con.text_at(19, 1, 14), "? ABCDEFGHIJKL");
  EXPECT_EQ(con.cell(18, 1).fg, 7);
  EXPECT_EQ(con.cell(19, 3).fg, 7);

  EXPECT_EQ(game.high_scores.rank(3), (HighScoreEntry{300, "ABCDEFGH"}));
  EXPECT_EQ(scores_of(game.high_scores), (std::vector<std::int32_t>{500, 400, 300, 300, 300, 200, 100, 90, 80, 70}));
  expect_table(con, game.high_scores);
  EXPECT_EQ(stored(), format_high_scores(game.high_scores));
  // Each of the first two lines, such as 500,"A" with its line end, takes 9 bytes, so the new
  // entry starts at offset 18. The final "30" begins the older 300 after it.
  EXPECT_EQ(stored().substr(18, 18), "300,\"ABCDEFGH\"\r\n30");
  EXPECT_EQ(game.high_score_problems, std::vector<std::string>{});
}

TEST_F(NewEntry, EnterAloneStoresAnEmptyName) {
  game.state.score = 1000;
  con.when_shown("ENTER NAME (8 LETTERS)", keys::kEnter);
  enter_new_high_score(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{1000, ""}));
  expect_table(con, game.high_scores);
  EXPECT_EQ(con.text_at(6, 1, 20), " 1000               ");
  EXPECT_EQ(stored().substr(0, 9), "1000,\"\"\r\n");
}

TEST_F(NewEntry, ANameTypedWithDoubleQuotesIsStoredSoItLoadsBack) {
  game.state.score = 65;
  for (char c : std::string("  A\"B\"C,D\r")) con.when_shown("ENTER NAME (8 LETTERS)", std::string(1, c));
  enter_new_high_score(game);
  EXPECT_EQ(game.high_scores.rank(10), (HighScoreEntry{65, "ABC"}));
  // The name loses its quotes before saving, so the file's own quotes still delimit it, and all
  // ten lines must read back.
  int readable = 0;
  EXPECT_EQ(parse_high_scores(stored(), readable), game.high_scores);
  EXPECT_EQ(readable, 10);
}

TEST_F(NewEntry, AScoreThatDoesNotBeatTheTenthChangesNothing) {
  game.state.score = 60;
  const HighScoreTable before = game.high_scores;
  enter_new_high_score(game);  // no key is scripted: asking would stall
  EXPECT_EQ(game.high_scores, before);
  EXPECT_FALSE(con.shows("ENTER NAME"));
  EXPECT_EQ(con.replacements(), 0);
}

TEST_F(NewEntry, ASaveThatFailsKeepsTheNewEntryAndTellsOnce) {
  // Emptied before the fault is set, so the last check can show that the failed save left nothing
  // behind.
  con.files.clear();
  con.fail_storage(TestMachine::StorageFault::kMissingFolder);
  game.state.score = 700;
  for (char c : std::string("AL\r")) con.when_shown("ENTER NAME (8 LETTERS)", std::string(1, c));
  enter_new_high_score(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{700, "AL"}));
  expect_table(con, game.high_scores);
  EXPECT_EQ(game.high_score_problems,
            std::vector<std::string>{"could not save high scores to " + game.high_score_place +
                                     ": No such file or directory"});
  EXPECT_TRUE(con.files.empty());
}

}  // namespace
}  // namespace vx
