// A replay watched faster ends on the same screen, score and table as at
// its own pace, in a fraction of the time.

#include "console/replay_speed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_loop.h"
#include "console/recording.h"
#include "game/game.h"
#include "test_console.h"

namespace vx {
namespace {

// Plays one recorded game through the whole program at several speeds and compares what is left at
// the end. replay_at runs the game and gathers the result here; the tests take a run at speed 1 as
// the reference. Rows, score and table must match it exactly, while the time taken and the tones
// are kept apart because they are meant to differ with the speed.
struct Ended {
  std::vector<std::string> rows;
  std::int32_t score = 0;
  HighScoreTable table;
  std::int64_t took_ns = 0;  // on the clock of the machine below
  std::size_t tones = 0;
};

Ended replay_at(const Recording& recording, int speed) {
  TestMachine shown(1);
  shown.real_files = false;
  SpedUpMachine fast(shown, speed);
  ReplayMachine machine(fast, recording);
  Console con(machine, &machine);
  Game game(con);
  Ended out;
  try {
    run_program(game);
  } catch (const TestMachine::Stalled&) {
  }
  for (int r = 1; r <= Screen::kRows; ++r) out.rows.push_back(con.screen().row_text(r));
  out.score = game.state.score;
  out.table = game.high_scores;
  out.took_ns = shown.now();
  out.tones = shown.tones().size();
  return out;
}

TEST(SpedUpMachine, AReplayEndsTheSameAtEverySpeedInAFractionOfTheTime) {
  std::ifstream in(std::filesystem::path(VX_REPLAY_DIR) / "level_advance.vxr", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Recording recording;
  std::string error;
  ASSERT_TRUE(parse_recording(text.str(), recording, error)) << error;

  const Ended own = replay_at(recording, 1);
  EXPECT_GT(own.score, 0);
  EXPECT_GT(own.tones, 0u);
  for (const int speed : {2, 4, 8}) {
    SCOPED_TRACE(speed);
    const Ended fast = replay_at(recording, speed);
    EXPECT_EQ(fast.rows, own.rows);
    EXPECT_EQ(fast.score, own.score);
    EXPECT_EQ(fast.table, own.table);
    // The real time taken shrinks by the speed (a rounding at each sleep aside).
    EXPECT_NEAR(static_cast<double>(fast.took_ns), static_cast<double>(own.took_ns) / speed,
                static_cast<double>(own.took_ns) * 0.01);
    EXPECT_EQ(fast.tones, 0u) << "the speaker plays no tone faster than its own pace";
  }
}

TEST(SpedUpMachine, TakesOnlyTheSpeedsOffered) {
  for (const int speed : {1, 2, 4, 8}) EXPECT_TRUE(SpedUpMachine::valid_speed(speed)) << speed;
  for (const int speed : {0, -2, 3, 16}) EXPECT_FALSE(SpedUpMachine::valid_speed(speed)) << speed;
}

}  // namespace
}  // namespace vx
