// The TestConsole itself: the key script, stalls, limits and what it records.

#include "test_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"

namespace vx {
namespace {

struct Got {
  std::string key;
  std::int64_t tick;
  friend bool operator==(const Got&, const Got&) = default;
};

// Waits for the next key like the game's screens do.
Got next_key(TestConsole& con) {
  con.wait_key();
  return {con.poll_key(), con.tick()};
}

TEST(TestConsole, EachTriggerKindFiresInItsTurn) {
  TestConsole con;
  con.type("ab").at_tick(10, "c").when_shown("READY", "d").when_waiting("e").press(keys::kUp);

  EXPECT_EQ(next_key(con), (Got{"a", 0}));
  EXPECT_EQ(next_key(con), (Got{"b", 0}));
  EXPECT_EQ(next_key(con), (Got{"c", 10}));  // virtual time jumped to tick 10

  // "d" waits for its text; passes go by without a key.
  for (int i = 0; i < 100; ++i) con.wait_pass();
  EXPECT_FALSE(con.key_waiting());
  con.locate(3, 5);
  con.print_text("READY", false);
  EXPECT_EQ(con.poll_key(), "d");

  // "e" comes only once the program sleeps until a key arrives.
  EXPECT_FALSE(con.key_waiting());
  con.wait_pass();
  EXPECT_FALSE(con.key_waiting());
  const auto tick = con.tick();
  EXPECT_EQ(next_key(con), (Got{"e", tick}));
  // A key that is pending at once follows.
  EXPECT_EQ(con.poll_key(), keys::kUp);
  EXPECT_TRUE(con.script_done());
}

TEST(TestConsole, StepsWaitForTheOnesBeforeThem) {
  TestConsole con;
  con.when_shown("NEVER", "x").at_tick(5, "y");
  for (int i = 0; i < 600; ++i) con.wait_pass();
  EXPECT_GT(con.tick(), 5);
  EXPECT_FALSE(con.key_waiting());  // "y" is held back behind "x"
}

TEST(TestConsole, WaitingForAKeyTheScriptNeverSendsThrowsStalledWithTheScreen) {
  TestConsole con;
  con.type("1");
  con.locate(2, 3);
  con.print_text("PLAY AGAIN (Y/N)", false);
  EXPECT_EQ(next_key(con).key, "1");
  try {
    con.wait_key();
    FAIL() << "no Stalled";
  } catch (const TestConsole::Stalled& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("waits for a key"), std::string::npos);
    EXPECT_NE(what.find(" 2|  PLAY AGAIN (Y/N)"), std::string::npos) << what;
  }
  // read_line stalls the same way, and so does a when_shown that never shows.
  TestConsole reading;
  reading.when_shown("NOT THERE", "1");
  EXPECT_THROW(reading.read_line("LEVEL"), TestConsole::Stalled);
}

TEST(TestConsole, StopAtTickEndsARunThatGoesOnTooLong) {
  TestConsole con;
  con.stop_at_tick(20);
  con.delay_seconds(1);  // to tick 18
  EXPECT_THROW(con.delay_seconds(1), TestConsole::TimeLimit);
  TestConsole passes;
  passes.stop_at_tick(1);
  EXPECT_THROW(
      for (;;) passes.wait_pass(), TestConsole::TimeLimit);
}

TEST(TestConsole, AutopilotAnswersWaitsInsteadOfStalling) {
  TestConsole con;
  int calls = 0;
  con.autopilot = [&calls](TestConsole& c) {
    ++calls;
    if (c.tick() >= 3 && c.script_done()) c.push_key("z");
  };
  EXPECT_EQ(next_key(con).key, "z");
  EXPECT_EQ(con.tick(), 3);
  EXPECT_GT(calls, 0);
}

TEST(TestConsole, RecordsTonesAndHeldFrames) {
  TestConsole con;
  con.play_tone(1000, 1);
  con.play_tone(800, 2);
  ASSERT_EQ(con.tones().size(), 2u);
  EXPECT_EQ(con.tones()[1].freq_hz, 800);
  EXPECT_EQ(con.tones()[1].start_tick, 1);
  con.clear_tones();
  con.record_tones(false);
  con.play_tone(600, 1);
  EXPECT_TRUE(con.tones().empty());

  std::vector<std::string> frames;
  con.on_hold_frame = [&frames](const Screen& s) { frames.push_back(s.row_text(1).substr(0, 3)); };
  con.print_text("ab", false);
  con.hold_frame();
  con.print_text("c", false);
  con.hold_frame();
  EXPECT_EQ(con.held_frames(), 2);
  EXPECT_EQ(frames, (std::vector<std::string>{"ab ", "abc"}));
}

TEST(TestConsole, ShowsTheScreenAsTextAndCells) {
  TestConsole con;
  con.set_color(14, 1);
  con.locate(4, 10);
  con.print_text("\xB1\xB1 HI", false);
  EXPECT_EQ(con.text_at(4, 10, 5), "\xB1\xB1 HI");
  EXPECT_EQ(con.text_at(4, 78, 10), "   ");  // clipped at column 80
  EXPECT_EQ(con.cell(4, 10), (Cell{177, 14, 1}));
  EXPECT_TRUE(con.shows("\xB1 HI"));
  EXPECT_FALSE(con.shows("HO"));
  const std::string dump = con.dump();
  EXPECT_NE(dump.find(" 4|         \u2592\u2592 HI"), std::string::npos) << dump;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
  EXPECT_NE(dump.find("25|"), std::string::npos);
}

}  // namespace
}  // namespace vx
