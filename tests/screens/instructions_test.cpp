#include "screens/instructions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "console/keys.h"
#include "screens/options.h"
#include "test_console.h"
#include "console_probe.h"

namespace vx {
namespace {

// The page as it must stand, rows 1..22 from column 10, in CP437. The frame is
// red on blue, the rules light grey on blue; the name on row 3 is checked on
// its own, since its colours come from the random numbers.
const std::string kTop = "\xC9" + std::string(60, '\xCD') + "\xBB";
const std::string kBottom = "\xC8" + std::string(60, '\xCD') + "\xBC";
const std::string kSide = "\xBA" + std::string(60, ' ') + "\xBA";

// Each text row: the row, then the 58 columns 12..69 between the frame's
// first blank column and its last (the text stands from column 14).
struct PageRow {
  int row;
  std::string text;
};
const std::vector<PageRow> kTextRows = {
    {5, "      Virxanel is a very addicting game of strategy  "},
    {6, "  and quick thinking.  Objects of different shape will"},
    {7, "  fall down your screen.  Your mission, should you    "},
    {8, "  decide to take it, is to place the tesk in such a"},
    {9, "  manner as to fill in an entire row horizontally. "},
    {10, "      Upon completing a row, it will disappear and pull"},
    {11, "  down all rows above.  Once ten rows have been "},
    {12, "  completed, you advance to the next level.  Points are"},
    {13, "  based upon the level, height at which you drop the tesk,"},
    {14, "  and the orientation of the tesk (more points when the "},
    {15, "  tesk are positioned vertically)."},
    {16, "                        Controls                      "},
    {17, "    Space Bar Drops                   Rotate        "},
    {18, "         Tesk                  Left \x1B    \x18   \x1A Right"},
    {20, "                 Press any Key to Continue"},
};

// What row `row` must hold in columns 10..71 (the frame and its inside).
std::string expected_row(int row) {
  if (row == 1) return kTop;
  if (row == 22) return kBottom;
  std::string line = kSide;
  for (const PageRow& r : kTextRows) {
    if (r.row == row) line.replace(2, r.text.size(), r.text);
  }
  if (row == 3) line.replace(24, 15, "V I R X A N E L");
  return line;
}

// Draws the page with the letters' colours scripted and ends it with `key`.
Game& show(TestConsole& con, Game& game, const std::string& key) {
  con.script_random({0.0, 0.999, 0.5, 0.1, 0.2, 0.3, 0.7, 0.9});
  con.when_waiting(key);
  show_instructions(game);
  return game;
}

TEST(InstructionsScreen, PageMatchesCellByCell) {
  TestConsole con;
  // Leftovers of the title outside the frame stay; those inside are covered.
  ConsoleProbe::screen(con).locate(12, 3);
  ConsoleProbe::screen(con).print_text("\xB1\xB1", false);
  ConsoleProbe::screen(con).locate(19, 44);
  ConsoleProbe::screen(con).print_text("\xB1\xB1", false);
  ConsoleProbe::screen(con).locate(24, 1);
  ConsoleProbe::screen(con).print_text("left over", false);
  Game game(con);
  show(con, game, keys::kEnter);

  // Colours of the name's letters: 1 + floor(13 u) for each scripted u.
  const int name_colors[8] = {1, 13, 7, 2, 3, 4, 10, 12};
  for (int row = 1; row <= 22; ++row) {
    const std::string want = expected_row(row);
    for (int i = 0; i < static_cast<int>(want.size()); ++i) {
      const int col = 10 + i;
      const Cell& got = con.cell(row, col);
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
      EXPECT_EQ(got.ch, static_cast<unsigned char>(want[static_cast<std::size_t>(i)]));
      EXPECT_EQ(got.bg, 1);
      const bool frame = row == 1 || row == 22 || i == 0 || i == 61;
      const bool letter = row == 3 && col >= 34 && col <= 48 && col % 2 == 0;
      if (frame) {
        EXPECT_EQ(got.fg, 4);
      } else if (letter) {
        EXPECT_EQ(got.fg, name_colors[(col - 34) / 2]);
      } else if (row >= 5 && row <= 20 && row != 19 && col >= 14 && got.ch != ' ') {
        EXPECT_EQ(got.fg, 7);
      }
    }
  }
  EXPECT_EQ(con.text_at(12, 3, 2), "\xB1\xB1");
  EXPECT_EQ(con.text_at(24, 1, 9), "left over");
  EXPECT_EQ(con.cell(19, 44).ch, ' ');
  EXPECT_EQ(ConsoleProbe::random_draws(con), 8);
}

TEST(InstructionsScreen, LongestLineEndsInsideTheFrame) {
  TestConsole con;
  Game game(con);
  show(con, game, keys::kEnter);
  EXPECT_EQ(con.text_at(13, 63, 7), "e tesk,");  // columns 63..69
  EXPECT_EQ(con.cell(13, 70).ch, ' ');
  EXPECT_EQ(con.cell(13, 71).ch, 0xBA);
}

TEST(InstructionsScreen, KeysAlreadyPendingDoNotEndTheWait) {
  TestConsole con;
  Game game(con);
  con.type("ab");
  con.press(keys::kLeft);
  con.when_waiting("z");
  show_instructions(game);
  // The early keys are gone; the one that ended the wait is still pending.
  EXPECT_EQ(con.poll_key(), "z");
  EXPECT_EQ(con.poll_key(), "");
}

TEST(InstructionsScreen, AnyKeyEndsTheWaitAndStaysPending) {
  for (const std::string& key : {std::string(keys::kEnter), std::string(keys::kLeft), std::string(keys::kEscape),
                                std::string("q"), std::string(keys::kSpace)}) {
    SCOPED_TRACE(key);
    TestConsole con;
    Game game(con);
    show(con, game, key);
    EXPECT_TRUE(con.key_waiting());
    EXPECT_EQ(con.poll_key(), key);
  }
}

TEST(InstructionsScreen, EnterThatEndsThePageAnswersTheSkillLevel) {
  TestConsole con;
  std::optional<std::string> skill_row;
  con.autopilot = [&](TestConsole& t) {
    if (!skill_row && t.shows("Ready or Not")) skill_row = t.text_at(8, 21, 21);
  };
  // Enter leaves the page; then junk rows 3, erase "n", and a key to play.
  con.when_waiting(keys::kEnter);
  con.type("3\rn\r");
  con.when_shown("Ready or Not", keys::kEnter);
  Game game(con);
  game.settings = {-9, -9, -9};
  show_instructions(game);
  run_options_screen(game);
  EXPECT_EQ(game.settings.level, 1);
  EXPECT_EQ(game.settings.junk_rows, 3);
  EXPECT_EQ(game.settings.keep_screen, 1);
  ASSERT_TRUE(skill_row.has_value());
  EXPECT_EQ(*skill_row, "Skill level (1-7)? 1 ");
}

}  // namespace
}  // namespace vx
