// What the game waits for, as the Console tells its machine through a
// whole game: the page's keys and a controller's answers follow it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/keys.h"
#include "game/game.h"
#include "test_console.h"

namespace vx {
namespace {

// A game from the title: a digit leaves the instructions (and is the skill
// level's first key), the options, a piece dropped, Escape, a name, then Y
// and a second game given up at once, an empty name, N.
TEST(Awaited, FollowsAWholeGameAndTellsOnlyChanges) {
  TestConsole con(7);
  // What the screen shows at each change, to tell which wait it came with.
  std::vector<std::string> rows_at_change;
  con.when_shown("Press any Key to Continue", "3");
  for (const char* key : {"\r", "0", "\r", "n", "\r", "\r", " "}) con.when_waiting(key);
  con.when_waiting(keys::kEscape);
  for (const char* key : {"A", "\r", "y"}) con.when_waiting(key);
  for (const char* key : {"\r", "\r", "\r", "\r"}) con.when_waiting(key);
  con.when_waiting(keys::kEscape);
  for (const char* key : {"\r", "n"}) con.when_waiting(key);
  Game game(con);
  run_program(game);
  ASSERT_TRUE(con.script_done()) << con.dump();
  EXPECT_EQ(game.high_scores.rank(1).name, "A") << "the first game went through the name entry";

  const std::vector<Awaited> one_game = {
      Awaited::kSkillLevel, Awaited::kJunkRows, Awaited::kEraseAnswer,
      Awaited::kAnyKey,  // "Ready or Not...Press Enter!"
      Awaited::kNothing, Awaited::kPlay,
      Awaited::kNothing,  // the game's end
  };
  const std::vector<Awaited> its_end = {Awaited::kName, Awaited::kNothing, Awaited::kYesNo, Awaited::kNothing};
  std::vector<Awaited> expected = {Awaited::kAnyKey};  // the instructions
  for (int game_number = 1; game_number <= 2; ++game_number) {
    expected.insert(expected.end(), one_game.begin(), one_game.end());
    expected.insert(expected.end(), its_end.begin(), its_end.end());
  }
  EXPECT_EQ(con.told_awaited(), expected);
  EXPECT_EQ(con.awaited(), Awaited::kNothing) << "the program ends waiting for nothing";
}

// Told or not, the game is the same: a recording of the door's keys, the
// screens and the tones do not depend on whether a machine listens.
TEST(Awaited, IsNoWaitOfTheDoor) {
  TestConsole con(7);
  Console& told = con;
  told.awaiting(Awaited::kPlay);
  told.awaiting(Awaited::kPlay);
  told.jolt(Jolt::kLanding);
  EXPECT_EQ(con.polls(), 0) << "telling the machine looked for keys";
  EXPECT_EQ(con.told_awaited(), std::vector<Awaited>{Awaited::kPlay}) << "the same wait told twice";
  EXPECT_EQ(con.told_jolts(), std::vector<Jolt>{Jolt::kLanding});
}

}  // namespace
}  // namespace vx
