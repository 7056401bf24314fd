/*
 * Pins down the arithmetic of pace, award and level with tables of worked cases. The speed rule is
 * run on a bare GameState, while awards and level advances need a whole game, since they read the
 * piece's shape and settings or play tones. The last cases push score, level and pace to the ends
 * of their integer types, where they must stop.
 */
#include "board/scoring.h"

#include <gtest/gtest.h>

#include <limits>

#include "well_fixture.h"

namespace vx {
namespace {

using testing::concat;
using testing::tone_run;
using testing::Well;

TEST(SpeedRule, FallPollsAndJunkIntervalForLevels1To21) {
  // Up to level 6 the pace is 600 - 100 * (level - 1). From level 7 it starts over as 600 - 100 *
  // (level - 7) and goes below zero after level 13, while the junk interval is 20 - level: level
  // 15 gives -200 and 5.
  const struct {
    std::int16_t level, fall_polls, junk_interval;
  } cases[] = {
      {1, 600, 99},  {2, 500, 99},  {3, 400, 99},  {4, 300, 99},  {5, 200, 99},  {6, 100, 99},  {7, 600, 13},
      {8, 500, 12},  {9, 400, 11},  {10, 300, 10}, {11, 200, 9},  {12, 100, 8},  {13, 0, 7},    {14, -100, 6},
      {15, -200, 5}, {16, -300, 4}, {17, -400, 3}, {18, -500, 2}, {19, -600, 1}, {20, -700, 0}, {21, -800, -1},
  };
  for (const auto& c : cases) {
    GameState s;
    s.level = c.level;
    s.junk_interval = 99;  // levels up to 6 leave the junk schedule alone
    s.junk_counter = 5;
    apply_speed_rule(s);
    EXPECT_EQ(s.fall_polls, c.fall_polls) << c.level;
    EXPECT_EQ(s.junk_interval, c.junk_interval) << c.level;
    EXPECT_EQ(s.junk_counter, c.level >= 7 ? 0 : 5) << c.level;
  }
}

TEST(LandingAward, LevelDropSpanWidthAndTheHalvingOfAnErasedWell) {
  // The awards follow 10 * level * drop_span * (5 - width), halved when keep_screen is 0. The T
  // gives 10 * 5 * 4 * 2 = 400; the flat straight piece, 4 wide, gives 10 * 1 * 2 * 1 = 20, halved
  // to 10. drop_span is the rows dropped plus 2, so a piece at rest still earns something.
  const struct {
    int kind, orient;
    std::int16_t level, drop_span, keep_screen;
    std::int32_t award;
  } cases[] = {
      {3, 1, 1, 12, 1, 480},                          // upright straight piece dropped 10 rows
      {3, 1, 1, 12, 0, 240}, {3, 3, 3, 10, 1, 1200},  // dropped 8 rows at level 3
      {3, 1, 3, 10, 0, 600}, {3, 2, 1, 2, 0, 10},     // the smallest award: lying flat, at rest
      {1, 1, 2, 2, 1, 120},                           // square: width 2
      {2, 1, 5, 4, 1, 400},                           // T lying: width 3
  };
  for (const auto& c : cases) {
    Well w;
    w.piece(c.kind, c.orient, 36, 1);
    w.game.state.score = 1000;
    w.game.state.level = c.level;
    w.game.state.drop_span = c.drop_span;
    w.game.settings.keep_screen = c.keep_screen;
    add_landing_award(w.game);
    EXPECT_EQ(w.game.state.score, 1000 + c.award) << c.kind << "/" << c.orient << " level " << c.level;
  }
}

TEST(LandingAward, TheScoreStopsAtTheLargest32BitValue) {
  Well w;
  w.piece(3, 1, 36, 1);
  w.game.state.score = std::numeric_limits<std::int32_t>::max() - 100;
  w.game.state.level = std::numeric_limits<std::int16_t>::max();
  w.game.state.drop_span = 21;
  w.game.settings.keep_screen = 1;
  // The award would be 10 * 32767 * 21 * 4 = 27524280, far more than the 100 points left below the
  // limit.
  add_landing_award(w.game);
  EXPECT_EQ(w.game.state.score, std::numeric_limits<std::int32_t>::max());
}

TEST(AdvanceLevel, RaisesTheLevelSetsTheSpeedAndPlaysTheFanfare) {
  const struct {
    std::int16_t level_before, fall_polls_before;
    std::int16_t level, fall_polls, junk_interval;
  } cases[] = {
      {1, 600, 2, 500, 0},  {3, 400, 4, 300, 0},     {6, 100, 7, 600, 13},  // back to the level-1 pace, junk rows begin
      {7, 600, 8, 500, 12}, {19, -600, 20, -700, 0},                        // periodic junk rows stop for good
  };
  for (const auto& c : cases) {
    Well w;
    GameState& s = w.game.state;
    s.level = c.level_before;
    s.fall_polls = c.fall_polls_before;
    s.level_clears = 10;
    s.junk_counter = 4;
    advance_level(w.game);
    SCOPED_TRACE(c.level_before);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.fall_polls, c.fall_polls);
    EXPECT_EQ(s.junk_interval, c.junk_interval);
    EXPECT_EQ(s.junk_counter, c.level >= 7 ? 0 : 4);
    EXPECT_EQ(s.level_clears, 0);
    EXPECT_EQ(s.level_up, 1);
    EXPECT_EQ(w.tone_freqs(), concat({tone_run(400, 9900, 250), tone_run(10000, 500, -250)}));
    // 39 tones rise from 400 to 9900 Hz and 39 fall from 10000 to 500 Hz.
    EXPECT_EQ(w.tone_freqs().size(), 78u);
    for (const auto& t : w.con.tones()) EXPECT_EQ(t.ticks, 1);
  }
}

TEST(AdvanceLevel, CountersStopAtThe16BitLimitsInsteadOfWrapping) {
  Well w;
  GameState& s = w.game.state;
  s.level = std::numeric_limits<std::int16_t>::max() - 1;
  // The unclamped pace at level 32767 is 600 - 100 * 32760 = -3275400, below the 16-bit range; the
  // junk interval, -32747, still fits.
  advance_level(w.game);
  EXPECT_EQ(s.level, 32767);
  EXPECT_EQ(s.fall_polls, -32768);
  EXPECT_EQ(s.junk_interval, 20 - 32767);
  advance_level(w.game);
  EXPECT_EQ(s.level, 32767);
  EXPECT_EQ(s.fall_polls, -32768);

  // The pace of a level far below 1 clamps at the other end.
  GameState low;
  low.level = -32768;
  // Here the pace would be 600 + 100 * 32769 = 3277500.
  apply_speed_rule(low);
  EXPECT_EQ(low.fall_polls, 32767);
}

}  // namespace
}  // namespace vx
