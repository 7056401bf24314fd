// Recorded sessions: the file's text, and a session replayed to the same end.

#include "console/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "console/keys.h"
#include "game/game.h"
#include "test_console.h"
#include "console_probe.h"

namespace vx {
namespace {

std::string recorded(const std::function<void(Recorder&)>& write) {
  std::string text;
  Recorder recorder([&text](std::string_view line) { text += line; });
  write(recorder);
  return text;
}

TEST(Recording, WhatIsWrittenReadsBackTheSame) {
  StoredFile scores;
  scores.status = StoredFile::Status::kRead;
  scores.bytes = std::string("5,\"A\xff\0B\"\r\n", 11);
  const std::vector<TakenKey> keys = {{3, 0, 10, "\r"}, {9, 17, 2'000'000'000, keys::kLeft}, {9, 40, 2'100'000'000, " "}};
  const std::string text = recorded([&](Recorder& r) {
    r.seed(18446744073709551615ull);
    r.file("HIGHSCOR", scores);
    for (const TakenKey& k : keys) r.took(k);
    r.end();
  });
  Recording out;
  std::string error;
  ASSERT_TRUE(parse_recording(text, out, error)) << error << "\n" << text;
  EXPECT_EQ(out.seed, 18446744073709551615ull);
  ASSERT_EQ(out.files.count("HIGHSCOR"), 1u);
  EXPECT_EQ(out.files["HIGHSCOR"].bytes, scores.bytes);
  EXPECT_EQ(out.keys, keys);
  EXPECT_TRUE(out.ended);

  // Cut anywhere, it still reads up to the last whole line.
  const std::string cut = text.substr(0, text.find("key 9 40"));
  ASSERT_TRUE(parse_recording(cut + "key 9 4", out, error)) << error;
  EXPECT_EQ(out.keys.size(), 2u);
  EXPECT_FALSE(out.ended);
}

TEST(Recording, DamagedOrForeignTextIsRefusedWithOneLine) {
  const std::string head = "VIRXANEL recording 1\nseed 7\n";
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"", "not a VIRXANEL recording"},
      {"P6\n720 400\n255\n", "not a VIRXANEL recording"},
      {"VIRXANEL recording 2\nseed 7\n", "line 1: version 2 is not 1"},
      {"VIRXANEL recording x\n", "line 1: no version"},
      {"VIRXANEL recording 1\nkey 1 0 0 0d\n", "no seed"},
      {head + "key 1 0 0 zz\n", "line 3: a bad key record"},
      {head + "key 1 0 0 000102\n", "line 3: a bad key record"},
      {head + "key 5 0 0 0d\nkey 4 0 0 0d\n", "line 4: keys out of order"},
      {head + "end\nkey 5 0 0 0d\n", "line 4: records after the end"},
      {head + "file 4849 read 3\n", "line 3: bad file bytes"},
      {head + "seed 8\n", "line 3: a bad seed"},
      {head + "move 1 2\n", "line 3: an unknown record"},
  };
  for (const auto& c : cases) {
    Recording out;
    std::string error;
    EXPECT_FALSE(parse_recording(c.text, out, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The keys of a whole session: through the title and the options, a few
// moves while the pieces fall, then Escape, a name and no second game.
void script_session(TestMachine& m) {
  // The key that ends the instructions page stays pending and is the first
  // one typed for the skill level.
  m.when_waiting("2");
  m.type("\r4\rn\r");
  for (std::int64_t t = 100; t < 1000; t += 37) m.at_tick(t, t % 3 == 0 ? keys::kLeft : t % 3 == 1 ? keys::kUp : " ");
  m.at_tick(1200, keys::kEscape);
  m.when_shown("ENTER NAME (8 LETTERS)", "Z");
  m.type("OE\r");
  m.when_waiting("n");
}

struct Ending {
  std::vector<std::string> rows;
  std::int32_t score = 0;
  HighScoreTable table;
  int start_level = 0;  // as the options screen set them
  int junk_rows = 0;
};

Ending ending(const Console& con, const Game& game) {
  Ending out;
  for (int r = 1; r <= Screen::kRows; ++r) out.rows.push_back(con.screen().row_text(r));
  out.score = game.state.score;
  out.table = game.high_scores;
  out.start_level = game.settings.level;
  out.junk_rows = game.settings.junk_rows;
  return out;
}

// The whole session of script_session played and recorded: the
// recording's text, and how the session ended.
std::string record_session(Ending* original = nullptr) {
  std::string text;
  TestMachine played(4242);
  Recorder recorder([&text](std::string_view line) { text += line; });
  SessionPlan plan;
  plan.recorder = &recorder;
  Session session(played, std::move(plan));
  script_session(played);
  session.run();
  if (original != nullptr) *original = ending(session.console(), session.game());
  return text;
}

TEST(Recording, AReplayEndsOnTheSameScreenAndScoreAndWritesNothing) {
  Ending original;
  const std::string text = record_session(&original);
  ASSERT_EQ(original.start_level, 2);
  ASSERT_EQ(original.junk_rows, 4);
  ASSERT_GT(original.score, 0);
  ASSERT_EQ(original.table.rank(1).name, "ZOE");

  Recording recording;
  std::string error;
  ASSERT_TRUE(parse_recording(text, recording, error)) << error;
  EXPECT_LT(text.size(), 4000u) << "a recording stays small";

  TestMachine shown(1);  // another seed and no keys: everything comes from the recording
  SessionPlan plan;
  plan.replay = recording;
  Session session(shown, std::move(plan));
  Console& con = session.console();
  session.run();
  EXPECT_TRUE(session.replay_spent() && ConsoleProbe::pending_keys(con) == 0);
  const Ending replayed = ending(con, session.game());
  EXPECT_EQ(replayed.rows, original.rows);
  EXPECT_EQ(replayed.score, original.score);
  EXPECT_EQ(replayed.table, original.table);
  EXPECT_EQ(shown.replacements(), 0) << "a replay never writes the real file";
  // Once its keys are spent, it waits on its last screen for a real key.
  EXPECT_THROW(con.wait_key(), TestMachine::Stalled);
}

// A TestMachine that lets the test look at the run each time a status line
// is told.
class StatusMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  std::function<void()> on_status;
  void show_status(std::string_view line) override {
    TestMachine::show_status(line);
    if (on_status) on_status();
  }
};

// A replay that rests on its last screen says so beside the picture, so
// that a still screen is not taken for a hang, at every speed, and takes it
// away when the viewer's key ends it; a replay stopped before its end, and
// one that no one watches (an export), say nothing.
TEST(Recording, AReplayRestingOnItsLastScreenSaysSoBesideItAndOnlyThen) {
  Recording recording;
  std::string error;
  ASSERT_TRUE(parse_recording(record_session(), recording, error)) << error;
  ASSERT_FALSE(recording.keys.empty());
  // Well after the replay's end, at its own pace.
  const std::int64_t after_the_end = tick_at(recording.keys.back().at_ns) + 200;
  const std::vector<std::string> ended = {std::string(ReplayMachine::kEndedStatus), ""};
  const struct {
    const char* what;
    int speed;
    bool watched;
    std::int64_t viewer_key_tick;
    std::vector<std::string> told;
  } cases[] = {
      {"watched to its end", 1, true, after_the_end, ended},
      {"watched to its end four times as fast", 4, true, after_the_end, ended},
      {"stopped by the viewer half way", 1, true, 300, {}},
      {"exported", 1, false, after_the_end, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatusMachine shown(1);
    shown.at_tick(c.viewer_key_tick, "q");
    SessionPlan plan;
    plan.replay = recording;
    plan.speed = c.speed;
    plan.replay_watched = c.watched;
    Session session(shown, std::move(plan));
    bool spent_when_told = true;
    shown.on_status = [&] { spent_when_told = spent_when_told && session.replay_spent(); };
    bool stopped = false, rested = false;
    try {
      session.run();
      session.console().wait_key();
    } catch (const ReplayStopped&) {
      stopped = true;
    } catch (const ReplayRests&) {
      rested = true;
    }
    EXPECT_EQ(shown.statuses, c.told);
    EXPECT_TRUE(spent_when_told) << "told before every recorded key was taken";
    EXPECT_EQ(stopped, c.watched) << "the viewer's key did not end the replay";
    EXPECT_EQ(rested, !c.watched);
  }
}

// A TestMachine that lets the test look at the game each time the game
// looks for keys.
class LookingMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  std::function<void()> on_look;

 protected:
  bool has_probe() const override { return static_cast<bool>(on_look); }
  void probe() override { on_look(); }
};

// A session killed right after a burst of keys (three quick moves that the
// door took at one wait): its replay takes every key of the burst, not only
// the first, before it rests on the last screen.
TEST(Recording, ASessionCutShortAfterABurstReplaysEveryKeyOfIt) {
  std::string text;
  std::int16_t column_at_kill = 0;
  std::int16_t orient_at_kill = 0;
  std::int16_t orient_before = 0;
  LookingMachine played(99);
  {
    Recorder recorder([&text](std::string_view line) { text += line; });
    SessionPlan plan;
    plan.recorder = &recorder;
    Session session(played, std::move(plan));
    const Game& game = session.game();
    played.when_waiting("1");
    played.type("\r0\ry\r");
    played.when_shown("Press Enter!", "\r");
    played.when_shown("SCORE", "x");  // an unknown key: the piece stays put
    // Three turns typed at once during the fall of the first piece, and the
    // program killed a moment later.
    const std::int64_t burst = 400;
    for (int i = 0; i < 3; ++i) played.at_tick(burst, keys::kUp);
    played.stop_at_tick(burst + 3);
    played.on_look = [&] {
      if (played.tick() < burst) orient_before = game.state.piece_orient;
    };
    EXPECT_THROW(session.run(), TestMachine::TimeLimit);
    column_at_kill = game.state.piece_col;
    orient_at_kill = game.state.piece_orient;
  }
  EXPECT_EQ(orient_at_kill, (orient_before + 2) % 4 + 1) << "the piece made three turns";
  Recording recording;
  std::string error;
  ASSERT_TRUE(parse_recording(text, recording, error)) << error;
  ASSERT_FALSE(recording.ended);
  ASSERT_GE(recording.keys.size(), 3u);
  const TakenKey& last = recording.keys.back();
  for (std::size_t i = recording.keys.size() - 3; i < recording.keys.size(); ++i) {
    EXPECT_EQ(recording.keys[i].key, KeyBytes(keys::kUp));
    EXPECT_EQ(recording.keys[i].wait, last.wait) << "the burst came at one wait";
  }

  TestMachine shown(1);
  SessionPlan plan;
  plan.replay = recording;
  Session session(shown, std::move(plan));
  const Game& game = session.game();
  EXPECT_THROW(session.run(), TestMachine::Stalled) << "it rests on the last screen";
  EXPECT_TRUE(session.replay_spent() && ConsoleProbe::pending_keys(session.console()) == 0);
  EXPECT_EQ(game.state.piece_orient, orient_at_kill) << "every turn of the burst was made";
  EXPECT_EQ(game.state.piece_col, column_at_kill);
}

TEST(Recording, AKeyDuringAReplayStopsIt) {
  Recording recording;
  recording.seed = 3;
  recording.has_seed = true;
  TestMachine shown(1);
  shown.at_tick(30, "x");  // the viewer presses a key during the title
  SessionPlan plan;
  plan.replay = recording;
  Session session(shown, std::move(plan));
  EXPECT_THROW(session.run(), ReplayStopped);
  EXPECT_EQ(shown.replacements(), 0);
}

}  // namespace
}  // namespace vx
