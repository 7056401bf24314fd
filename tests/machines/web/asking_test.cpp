// What the game waits for, told from the screens a whole game shows: the
// page's touch keys follow it.

#include "machines/web/asking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/keys.h"
#include "game/game.h"
#include "test_console.h"

namespace vx::web {
namespace {

// A game from the title: a digit leaves the instructions, the options, a
// piece dropped, Escape, a name, N. The game sleeps for each key, so that a
// frame shows each question.
std::vector<Asking> askings_of_a_game() {
  TestConsole con(7);
  std::vector<Asking> seen;
  con.on_present = [&](const View& view) {
    const Asking asking = asking_of(view);
    if (seen.empty() || seen.back() != asking) seen.push_back(asking);
  };
  con.when_shown("Press any Key to Continue", "3");
  for (const char* key : {"\r", "0", "\r", "n", "\r", "\r", " "}) con.when_waiting(key);
  con.when_waiting(std::string(1, keys::kEscapeCode));
  for (const char* key : {"A", "\r", "n"}) con.when_waiting(key);
  Game game(con);
  run_program(game);
  EXPECT_TRUE(con.script_done()) << con.dump();
  EXPECT_EQ(game.high_scores.rank(1).name, "A") << "the game went through the name entry";
  return seen;
}

TEST(Asking, FollowsAWholeGame) {
  const std::vector<Asking> expected = {
      Asking::kNothing,  // the title
      Asking::kAnyKey,   // the instructions
      Asking::kLine,     // the three options, one line after another
      Asking::kNothing,  // "Ready or Not", play, the game's end
      Asking::kName,     // the name of a new high score
      Asking::kYesNo,    // "PLAY AGAIN (Y/N)"
  };
  EXPECT_EQ(askings_of_a_game(), expected);
}

TEST(Asking, TellsOnlyTheTextInItsOwnPlace) {
  struct Case {
    const char* name;
    int row, col;
    const char* text;
    bool cursor;
    Asking expected;
  };
  const Case cases[] = {
      {"the panel", 14, 30, "  PLAY AGAIN (Y/N)  ", false, Asking::kYesNo},
      {"the panel a column off", 14, 31, "  PLAY AGAIN (Y/N)  ", false, Asking::kNothing},
      {"the panel on another row", 13, 30, "  PLAY AGAIN (Y/N)  ", false, Asking::kNothing},
      {"the name prompt, typing", 18, 1, "ENTER NAME (8 LETTERS)", true, Asking::kName},
      {"the name prompt after typing", 18, 1, "ENTER NAME (8 LETTERS)", false, Asking::kNothing},
      {"any other line typed", 8, 21, "Skill level (1-7)", true, Asking::kLine},
      {"the instructions' last line", 20, 14, "               Press any Key to Continue", false,
       Asking::kAnyKey},
      {"that line cut short", 20, 14, "               Press any Key", false, Asking::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.locate(c.row, c.col);
    screen.print_text(c.text, false);
    screen.show_cursor(c.cursor);
    EXPECT_EQ(asking_of(View{screen, cursor_of(screen), {}}), c.expected);
  }
}

}  // namespace
}  // namespace vx::web
