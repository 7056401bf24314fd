// A muted machine passes no tone on, and the game keeps its time without
// them: the title, which falls to a run of tones, ends on the same screen
// at the same moment.

#include "console/muted_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "game/game.h"
#include "test_console.h"

namespace vx {
namespace {

struct Shown {
  std::vector<std::string> rows;
  std::int64_t at_ns = 0;
  std::size_t tones = 0;
};

// The program up to the instructions page, which waits for a key that
// never comes.
Shown title(bool muted) {
  TestMachine below(1);
  SessionPlan plan;
  plan.mute = muted;
  Session session(below, std::move(plan));
  EXPECT_THROW(session.run(), TestMachine::Stalled);
  Shown out;
  for (int r = 1; r <= Screen::kRows; ++r) out.rows.push_back(session.console().screen().row_text(r));
  out.at_ns = below.now();
  out.tones = below.tones().size();
  return out;
}

TEST(MutedMachine, SoundsNothingAndKeepsTheGamesTime) {
  const Shown heard = title(false);
  const Shown muted = title(true);
  EXPECT_GT(heard.tones, 100u);
  EXPECT_EQ(muted.tones, 0u);
  EXPECT_EQ(muted.rows, heard.rows);
  EXPECT_EQ(muted.at_ns, heard.at_ns);
}

}  // namespace
}  // namespace vx
