#include "screens/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/game.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "test_console.h"

namespace vx {
namespace {

// Runs the screen with `keys` in the script; the settings start at values no
// answer gives, so a field left unset shows.
GameSettings run_with(TestConsole& con, std::string_view keys) {
  con.type(keys);
  Game game(con);
  game.settings = {-9, -9, -9};
  run_options_screen(game);
  return game.settings;
}

GameSettings run_with(std::string_view keys) {
  TestConsole con;
  return run_with(con, keys);
}

// Types `answers`, then keeps the screen as it stands when the screen asks
// for the key that goes on, and sends that key.
struct Captured {
  GameSettings settings;
  Screen screen;
};
Captured run_and_capture(std::string_view answers) {
  TestConsole con;
  std::optional<Screen> shot;
  con.autopilot = [&](TestConsole& t) {
    if (!shot && t.shows("Ready or Not")) shot = t.screen();
  };
  con.type(answers);
  con.when_shown("Ready or Not", keys::kEnter);
  Game game(con);
  game.settings = {-9, -9, -9};
  run_options_screen(game);
  if (!shot) ADD_FAILURE() << "the screen never asked for the key";
  return {game.settings, shot.value_or(Screen{})};
}

std::string text_of(const Screen& screen, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += static_cast<char>(screen.cell(row, c).ch);
  return out;
}

TEST(OptionsScreen, SkillLevelAnswers) {
  // A rejected answer (level 0 here) is asked again; "3" is then taken.
  const struct {
    const char* typed;
    int level;
  } cases[] = {
      {"", 1},    {"0", 1},   {"abc", 1}, {"0.4", 1},   {"-0.4", 1},   {"7", 7},
      {"2.5", 2}, {"3.5", 4}, {"6.6", 7}, {"&H5", 5},   {"4,9", 4},    {"  5", 5},
      {"8", 0},   {"-1", 0},  {"7.5", 0}, {"99999", 0}, {"-40000", 0}, {"1e400", 0},
  };
  for (const auto& c : cases) {
    const std::string keys = std::string(c.typed) + "\r" + (c.level == 0 ? "3\r" : "") + "\r\r\r";
    const GameSettings s = run_with(keys);
    EXPECT_EQ(s.level, c.level == 0 ? 3 : c.level) << '"' << c.typed << '"';
    EXPECT_EQ(s.junk_rows, 0) << c.typed;
  }
}

TEST(OptionsScreen, JunkRowAnswers) {
  // A rejected answer (-9 here) is asked again; "4" is then taken.
  const struct {
    const char* typed;
    int junk_rows;
  } cases[] = {
      {"", 0},    {"0", 0},    {"10", 10},  {"10.5", 10}, {"9.5", 10},   {"0.4", 0},    {"xyz", 0},
      {"-0.4", 0}, {"11", -9}, {"-1", -9},  {"-0.6", -9}, {"99999", -9}, {"-40000", -9},
  };
  for (const auto& c : cases) {
    const std::string keys = std::string("2\r") + c.typed + "\r" + (c.junk_rows == -9 ? "4\r" : "") + "\r\r";
    const GameSettings s = run_with(keys);
    EXPECT_EQ(s.level, 2) << c.typed;
    EXPECT_EQ(s.junk_rows, c.junk_rows == -9 ? 4 : c.junk_rows) << '"' << c.typed << '"';
    EXPECT_EQ(s.keep_screen, 0) << c.typed;
  }
}

TEST(OptionsScreen, EraseAnswers) {
  const struct {
    const char* typed;
    int keep_screen;
    const char* word;  // shown from column 58
  } cases[] = {
      {"N", 1, "No"},   {"n", 1, "No"},   {"no", 1, "No"},    {"Nope", 1, "Nope"},
      {" n", 1, "No"},  {"\tN", 1, "No"}, {"\"n\"", 1, "No"}, {"Y", 0, "Yes"},
      {"y", 0, "Yes"},  {"x", 0, "Yes"},  {"", 0, "Yes"},     {",", 0, "Yes"},
      {",n", 0, "Yes"}, {"Yes", 0, "Yes"},
  };
  for (const auto& c : cases) {
    const Captured run = run_and_capture(std::string("1\r0\r") + c.typed + "\r");
    EXPECT_EQ(run.settings.keep_screen, c.keep_screen) << '"' << c.typed << '"';
    const std::string word = c.word;
    EXPECT_EQ(text_of(run.screen, 12, 58, static_cast<int>(word.size())), word) << '"' << c.typed << '"';
  }
}

TEST(OptionsScreen, RejectedAnswerBlanksFourColumnsOnly) {
  // "8abcdef" and "11wxyz" are rejected; "3" and "5" are taken.
  const Captured run = run_and_capture("8abcdef\r3\r11wxyz\r5\rn\r");
  // Skill: columns 39..42 were blanked, "cdef" from column 43 stays; the new
  // answer rewrote "? " and its number " 3 " over columns 38..41.
  EXPECT_EQ(text_of(run.screen, 8, 38, 10), "? 3  cdef ");
  // Junk: columns 56..59 were blanked, "xyz" from column 60 stays.
  EXPECT_EQ(text_of(run.screen, 10, 55, 9), "? 5  xyz\xBA");
  for (int c = 38; c <= 46; ++c) {
    EXPECT_EQ(run.screen.cell(8, c).fg, 7) << c;
    EXPECT_EQ(run.screen.cell(8, c).bg, 1) << c;
  }
}

TEST(OptionsScreen, StaysOnAQuestionUntilAnAnswerFits) {
  // Three wrong skill answers in a row, then a good one; no message appears.
  const Captured run = run_and_capture("9\r-5\r12\r6\r\r\r");
  EXPECT_EQ(run.settings.level, 6);
  for (int row : {7, 9, 11, 13, 15})
    for (int col = 20; col <= 62; ++col) EXPECT_EQ(run.screen.cell(row, col).ch, ' ') << row << "," << col;
  EXPECT_EQ(text_of(run.screen, 8, 38, 5), "? 6  ");
}

// The box, labels and answers for the answers 3, 5 and n: columns 19..63 of
// rows 6..16, with the colours of each cell ('r' red on blue, 'g' light grey
// on blue). Everything else is black.
const char* const kBoxText[] = {
    "╔═══════════════════════════════════════════╗",
    "║                                           ║",
    "║ Skill level (1-7)? 3                      ║",
    "║                                           ║",
    "║ Number of initial junk rows (0-10)? 5     ║",
    "║                                           ║",
    "║ Erase screen after each level (Y/N)? No   ║",
    "║                                           ║",
    "║ Play    Ready or Not...Press Enter!       ║",
    "║                                           ║",
    "╚═══════════════════════════════════════════╝",
};
const char* const kBoxColors[] = {
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrgggggggggggggggggggggrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrggggggggggggggggggggggggggggggggggggggrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrgggggggggggggggggggggggggggggggggggggggrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrggggrrrrgggggggggggggggggggggggggggrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
};

TEST(OptionsScreen, LayoutCellByCell) {
  const Captured run = run_and_capture("3\r5\rn\r");
  const Screen& screen = run.screen;
  for (int row = 1; row <= Screen::kRows; ++row) {
    const bool box_row = row >= 6 && row <= 16;
    if (box_row) {
      EXPECT_EQ(cp437_to_utf8(text_of(screen, row, 19, 45)), kBoxText[row - 6]) << "row " << row;
      ASSERT_EQ(std::string(kBoxColors[row - 6]).size(), 45U);
    }
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& cell = screen.cell(row, col);
      if (box_row && col >= 19 && col <= 63) {
        const char kind = kBoxColors[row - 6][col - 19];
        EXPECT_EQ(cell.fg, kind == 'r' ? 4 : 7) << row << "," << col;
        EXPECT_EQ(cell.bg, 1) << row << "," << col;
      } else {
        EXPECT_EQ(cell, (Cell{' ', 0, 0})) << row << "," << col;
      }
    }
  }
}

TEST(OptionsScreen, WaitsForAnyKeyAndConsumesIt) {
  const std::string keys[] = {"x", keys::kEnter, keys::kLeft, keys::kEscape};
  for (const std::string& key : keys) {
    TestConsole con;
    con.type("1\r0\rn\r");
    con.at_tick(500, key);
    Game game(con);
    run_options_screen(game);
    EXPECT_GE(con.tick(), 500) << "the screen went on before the key";
    EXPECT_LT(con.tick(), 502);
    EXPECT_FALSE(con.key_waiting()) << "the key that went on was left pending";
    EXPECT_EQ(game.settings.keep_screen, 1);
  }
}

TEST(OptionsScreen, KeyTypedAheadGoesOnAtOnceAndLeavesTheScreenBlack) {
  TestConsole con;
  con.type("7\r10\ry\rq");
  con.type("z");  // a later key stays pending for the game
  Game game(con);
  con.set_color(14, 4);
  run_options_screen(game);
  EXPECT_EQ(con.tick(), 0);
  EXPECT_EQ(game.settings.level, 7);
  EXPECT_EQ(game.settings.junk_rows, 10);
  EXPECT_EQ(game.settings.keep_screen, 0);
  EXPECT_EQ(con.poll_key(), "z");
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col)
      ASSERT_EQ(con.cell(row, col), (Cell{' ', 0, 0})) << row << "," << col;
  EXPECT_EQ(con.screen().foreground(), 0);
  EXPECT_EQ(con.screen().background(), 0);
  EXPECT_EQ(con.screen().cursor_row(), 1);
  EXPECT_EQ(con.screen().cursor_col(), 1);
}

}  // namespace
}  // namespace vx
