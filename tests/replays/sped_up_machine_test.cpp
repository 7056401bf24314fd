// A replay watched faster ends on the same screen, score and table as at
// its own pace, in a fraction of the time.

#include "console/sped_up_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/session.h"
#include "console/recording.h"
#include "game/game.h"
#include "test_console.h"

namespace vx {
namespace {

// Each run of replay_at plays one recording in a fresh session on an in-memory machine and boils
// it down to an Ended, which the tests compare field by field. Rows, score and table must match a
// run at speed 1, while the time taken and the tones may differ. The last test plays nothing and
// only asks which speeds are accepted.
struct Ended {
  std::vector<std::string> rows;
  std::int32_t score = 0;
  HighScoreTable table;
  std::int64_t took_ns = 0;  // on the clock of the machine below
  std::size_t tones = 0;
};

// `change`, when given, may set another speed at every frame shown.
Ended replay_at(const Recording& recording, int speed,
                const std::function<void(Session&, std::int64_t frame)>& change = {}) {
  TestMachine shown(1);
  SessionPlan plan;
  plan.replay = recording;
  plan.speed = speed;
  // Without this the session refuses set_speed, and `change` could do nothing.
  plan.speed_may_change = true;
  Session session(shown, std::move(plan));
  std::int64_t frames = 0;
  std::int64_t last_now = 0;
  bool went_back = false;
  if (change) {
    shown.on_present = [&](const View&) {
      // This is the clock the replay sees, not that of `shown`, which gives took_ns below.
      const std::int64_t now = session.machine().now_ns();
      // Once set it stays set, so one step back anywhere in the run is reported at the end; two
      // frames at the same time are fine.
      went_back = went_back || now < last_now;
      last_now = now;
      // Called after the clock is read, so a jump caused by a change shows at the next frame. The
      // first frame is number 0.
      change(session, frames++);
    };
  }
  const Game& game = session.game();
  Ended out;
  try {
    session.run();
  } catch (const TestMachine::Stalled&) {
  }
  for (int r = 1; r <= Screen::kRows; ++r) out.rows.push_back(session.console().screen().row_text(r));
  out.score = game.state.score;
  out.table = game.high_scores;
  out.took_ns = shown.now();
  out.tones = shown.tones().size();
  EXPECT_FALSE(went_back) << "the replay's clock went back when its speed changed";
  return out;
}

// The recorded game that climbs to level 2, parsed.
void load_level_advance(Recording& recording) {
  std::ifstream in(std::filesystem::path(VX_REPLAY_DIR) / "level_advance.vxr", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  ASSERT_TRUE(parse_recording(text.str(), recording, error)) << error;
}

TEST(SpedUpMachine, AReplayEndsTheSameAtEverySpeedInAFractionOfTheTime) {
  Recording recording;
  // An ASSERT inside the helper leaves only the helper; this wrapper ends the test too, before an
  // unparsed recording is replayed.
  ASSERT_NO_FATAL_FAILURE(load_level_advance(recording));

  const Ended own = replay_at(recording, 1);
  // Two runs that never got into play would also match, so the run at speed 1 must have scored and
  // sounded.
  EXPECT_GT(own.score, 0);
  EXPECT_GT(own.tones, 0u);
  for (const int speed : {2, 4, 8}) {
    SCOPED_TRACE(speed);
    // By the check below, a run of 800 s must take 100 s at speed 8, give or take 8 s, since the
    // margin is 1% of the run at speed 1.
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

TEST(SpedUpMachine, ASpeedChangedWhileTheReplayRunsEndsTheSame) {
  Recording recording;
  ASSERT_NO_FATAL_FAILURE(load_level_advance(recording));
  const Ended own = replay_at(recording, 1);

  struct Case {
    const char* name;
    int first;
    std::function<void(Session&, std::int64_t)> change;
  };
  // Returns nothing because ASSERT_TRUE needs a void function; a refused speed fails the test but
  // the replay goes on.
  const auto set = [](Session& s, int speed) { ASSERT_TRUE(s.set_speed(speed)) << speed; };
  const Case cases[] = {
      {"faster once", 1, [&](Session& s, std::int64_t f) { if (f == 40) set(s, 8); }},
      {"slower once", 8, [&](Session& s, std::int64_t f) { if (f == 40) set(s, 1); }},
      {"every frame", 2, [&](Session& s, std::int64_t f) { set(s, SpedUpMachine::kSpeeds[f % 4]); }},
      {"the same speed again", 4, [&](Session& s, std::int64_t) { set(s, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended changed = replay_at(recording, c.first, c.change);
    EXPECT_EQ(changed.rows, own.rows);
    EXPECT_EQ(changed.score, own.score);
    EXPECT_EQ(changed.table, own.table);
    // Only "less" can be asked here, as the share of fast frames differs by case; each case runs
    // some of them above speed 1.
    EXPECT_LT(changed.took_ns, own.took_ns) << "some of it ran faster";
  }
}

TEST(SpedUpMachine, TakesOnlyTheSpeedsOffered) {
  for (const int speed : {1, 2, 4, 8}) EXPECT_TRUE(SpedUpMachine::valid_speed(speed)) << speed;
  for (const int speed : {0, -2, 3, 16}) EXPECT_FALSE(SpedUpMachine::valid_speed(speed)) << speed;
  // A session changes the speed of a replay whose speed may change, and of
  // nothing else.
  Recording recording;
  recording.has_seed = true;
  // The first row meets all three conditions: an offered speed, a replay, and leave to change.
  // Each other row breaks just one.
  const struct {
    const char* what;
    bool replays;
    bool may_change;
    int speed;
    bool changed;
  } cases[] = {
      {"a replay whose speed may change", true, true, 4, true},
      {"to a speed not offered", true, true, 3, false},
      {"a replay on a clock that stays", true, false, 4, false},
      {"no replay", false, true, 4, false},
  };
  for (const auto& c : cases) {
    TestMachine shown;
    SessionPlan plan;
    if (c.replays) plan.replay = recording;
    plan.speed_may_change = c.may_change;
    Session session(shown, std::move(plan));
    // The session is never run, so a recording with a seed and no keys is enough.
    EXPECT_EQ(session.set_speed(c.speed), c.changed) << c.what;
  }
}

}  // namespace
}  // namespace vx
