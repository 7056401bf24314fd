/*
 * Drives GamepadKeys, which turns controller presses and stick positions into keys in a KeyQueue,
 * at times the tests make up instead of reading a clock. A press, a stick move or a repeat returns
 * how many keys it queued; next_repeat tells when the pending repeat is due, or
 * Machine::kNoDeadline for none. Tables pin down single rules, each case with a fresh GamepadKeys
 * and queue so that no held control carries over, and a long run of pseudo-random events then
 * mixes them.
 */
#include "machines/window/gamepad_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/keys.h"

namespace vx::window {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr int kPad = 3;

std::vector<std::string> taken(KeyQueue& keys) {
  std::vector<std::string> out;
  while (!keys.empty()) out.push_back(keys.take_front());
  return out;
}

using Keys = std::vector<std::string>;

TEST(GamepadKeys, EachControlGivesItsKeyAndOnlyTheWaysAndRotateRepeat) {
  const struct {
    PadControl control;
    std::string key;
    bool repeats;
  } cases[] = {
      {PadControl::kDpadLeft, keys::kLeft, true},    {PadControl::kStickLeft, keys::kLeft, true},
      {PadControl::kDpadRight, keys::kRight, true},  {PadControl::kStickRight, keys::kRight, true},
      {PadControl::kDpadUp, keys::kUp, true},        {PadControl::kSouth, keys::kUp, true},
      {PadControl::kEast, " ", false},               {PadControl::kStart, "\r", false},
      {PadControl::kBack, "\x1b", false},            {PadControl::kDpadDown, "", false},
      {PadControl::kWest, "", false},                {PadControl::kNorth, "", false},
      {PadControl::kOther, "", false},
  };
  for (const auto& c : cases) {
    GamepadKeys pads;
    KeyQueue keys;
    // The press comes at time 0, so the first repeat is due at kPadRepeatDelayNs itself. A control
    // without a key must queue nothing, return 0 and start no repeat.
    EXPECT_EQ(pads.press(kPad, c.control, 0, keys), c.key.empty() ? 0 : 1) << static_cast<int>(c.control);
    EXPECT_EQ(taken(keys), c.key.empty() ? Keys{} : Keys{c.key}) << static_cast<int>(c.control);
    EXPECT_EQ(pads.next_repeat(), c.repeats ? kPadRepeatDelayNs : Machine::kNoDeadline)
        << static_cast<int>(c.control);
  }
}

// Wakes exactly when the next repeat is due, as the window's sleep does,
// and gives the times of the keys up to `until`.
std::vector<std::int64_t> repeat_times(GamepadKeys& pads, std::int64_t until) {
  std::vector<std::int64_t> times;
  KeyQueue keys;
  for (std::int64_t due = pads.next_repeat(); due <= until; due = pads.next_repeat()) {
    // One nanosecond early must give nothing and use nothing up, or the call after it would have
    // no key to give. That second call has to move next_repeat on, which is what ends the loop.
    EXPECT_EQ(pads.repeat(due - 1, keys), 0) << "a repeat before it was due";
    EXPECT_EQ(pads.repeat(due, keys), 1);
    EXPECT_EQ(taken(keys), Keys{keys::kLeft});
    times.push_back(due);
  }
  return times;
}

TEST(GamepadKeys, AHeldWayRepeatsAfterHalfASecondThenElevenTimesASecond) {
  GamepadKeys pads;
  KeyQueue keys;
  // A start other than zero shows that the delay counts from the press and not from time 0.
  const std::int64_t t0 = 7 * kMs;
  ASSERT_EQ(pads.press(kPad, PadControl::kDpadLeft, t0, keys), 1);
  EXPECT_EQ(taken(keys), Keys{keys::kLeft});
  // These 1500 ms take in the repeat at 500 ms and eleven more, the last at 500 ms plus 11
  // periods. Exactly twelve therefore means a period above 83.3 ms and at most 90.9 ms.
  const std::vector<std::int64_t> times = repeat_times(pads, t0 + 1500 * kMs);
  // Half a second of waiting, then a second at eleven a second.
  ASSERT_EQ(times.size(), 12u);
  EXPECT_EQ(times.front(), t0 + 500 * kMs);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], kPadRepeatPeriodNs);

  pads.release(kPad, PadControl::kDpadLeft);
  EXPECT_EQ(pads.next_repeat(), Machine::kNoDeadline);
  EXPECT_EQ(pads.repeat(t0 + 60'000 * kMs, keys), 0);
  EXPECT_TRUE(keys.empty());
}

TEST(GamepadKeys, ALateWakeGivesOneRepeatAndGoesOnFromThere) {
  GamepadKeys pads;
  KeyQueue keys;
  pads.press(kPad, PadControl::kStickRight, 0, keys);
  taken(keys);
  // The repeat was due at 500 ms, so this wake is 2500 ms late, room for at least 27 more. Only
  // one key comes, and the next due time counts from the wake, so the missed ones are never made
  // up.
  EXPECT_EQ(pads.repeat(3000 * kMs, keys), 1);
  EXPECT_EQ(taken(keys), Keys{keys::kRight});
  EXPECT_EQ(pads.next_repeat(), 3000 * kMs + kPadRepeatPeriodNs);
}

// What is held and pressed, in order, on which controller; then whether a
// repeat is still running and of which key.
TEST(GamepadKeys, OnlyTheControlPressedLastRepeats) {
  struct Step {
    enum { kPress, kRelease, kUnplug } what;
    int pad;
    PadControl control;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::string repeating;  // "" for none
  } cases[] = {
      {"a second way takes the repeat over",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kPress, 1, PadControl::kDpadRight}},
       keys::kRight},
      {"letting go of the first way leaves the second repeating",
       {{Step::kPress, 1, PadControl::kDpadLeft},
        {Step::kPress, 1, PadControl::kDpadRight},
        {Step::kRelease, 1, PadControl::kDpadLeft}},
       keys::kRight},
      {"letting go of the one pressed last ends the repeat, even with the first still held",
       {{Step::kPress, 1, PadControl::kDpadLeft},
        {Step::kPress, 1, PadControl::kSouth},
        {Step::kRelease, 1, PadControl::kSouth}},
       ""},
      {"drop ends the repeat and does not repeat itself",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kPress, 1, PadControl::kEast}}, ""},
      {"Start ends it", {{Step::kPress, 1, PadControl::kDpadUp}, {Step::kPress, 1, PadControl::kStart}}, ""},
      {"Back ends it", {{Step::kPress, 1, PadControl::kDpadUp}, {Step::kPress, 1, PadControl::kBack}}, ""},
      {"a control with no key leaves it alone",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kPress, 1, PadControl::kDpadDown},
        {Step::kRelease, 1, PadControl::kDpadDown}},
       keys::kLeft},
      {"the same control let go on another controller leaves it alone",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kRelease, 2, PadControl::kDpadLeft}}, keys::kLeft},
      {"another controller's press takes it over",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kPress, 2, PadControl::kSouth}}, keys::kUp},
      {"unplugging the controller that holds it ends it",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kUnplug, 1, PadControl::kOther}}, ""},
      {"unplugging another leaves it alone",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kUnplug, 2, PadControl::kOther}}, keys::kLeft},
  };
  for (const auto& c : cases) {
    GamepadKeys pads;
    KeyQueue keys;
    std::int64_t now = 0;
    for (const Step& step : c.steps) {
      now += 10 * kMs;
      if (step.what == Step::kPress) pads.press(step.pad, step.control, now, keys);
      if (step.what == Step::kRelease) pads.release(step.pad, step.control);
      if (step.what == Step::kUnplug) pads.unplugged(step.pad);
    }
    // Drops the keys of the presses, so that the comparison below sees the repeat's key alone.
    taken(keys);
    const std::int64_t due = pads.next_repeat();
    if (c.repeating.empty()) {
      EXPECT_EQ(due, Machine::kNoDeadline) << c.name;
      EXPECT_EQ(pads.repeat(now + 10'000 * kMs, keys), 0) << c.name;
    } else {
      ASSERT_NE(due, Machine::kNoDeadline) << c.name;
      EXPECT_EQ(pads.repeat(due, keys), 1) << c.name;
      EXPECT_EQ(taken(keys), Keys{c.repeating}) << c.name;
    }
  }
}

// Half of 32768 is 16384, the first value that presses; two fifths is 13107.2, and a held stick
// lets go at 13106 but not at 13107. So 20000, 13106, 16384 gives two keys, as the stick let go in
// between, while 20000, 14000, 20000, 13107, 30000 gives one. The left side mirrors the right.
TEST(GamepadKeys, TheStickPressesAWayPastHalfItsTravelAndLetsGoBelowTwoFifths) {
  const struct {
    std::vector<int> values;
    Keys keys;
    bool held_at_end;
  } cases[] = {
      {{0, 8000, 16383, -16383}, {}, false},
      {{16384}, {keys::kRight}, true},
      {{-16384}, {keys::kLeft}, true},
      {{32767}, {keys::kRight}, true},
      {{-32768}, {keys::kLeft}, true},
      // Between the two marks it stays as it was: no chatter near the line.
      {{20000, 14000, 20000, 13107, 30000}, {keys::kRight}, true},
      {{20000, 13106}, {keys::kRight}, false},
      {{20000, 13106, 16384}, {keys::kRight, keys::kRight}, true},
      {{-20000, -13106, -16384}, {keys::kLeft, keys::kLeft}, true},
      {{-30000, 0}, {keys::kLeft}, false},
      // Flicked from one side to the other: a new way.
      {{-30000, 30000}, {keys::kLeft, keys::kRight}, true},
  };
  for (const auto& c : cases) {
    GamepadKeys pads;
    KeyQueue keys;
    std::int64_t now = 0;
    for (int v : c.values) pads.stick_x(kPad, v, now += kMs, keys);
    EXPECT_EQ(taken(keys), c.keys) << ::testing::PrintToString(c.values);
    // The hold is read from the pending repeat: left and right both repeat, so one is pending
    // exactly while the stick is held over.
    EXPECT_EQ(pads.next_repeat() != Machine::kNoDeadline, c.held_at_end) << ::testing::PrintToString(c.values);
  }
}

TEST(GamepadKeys, EachControllerHasAStickOfItsOwn) {
  GamepadKeys pads;
  KeyQueue keys;
  // Both sticks lie to the left at once and each gives its own key. With one state for both, the
  // second call would look like a stick still held and give none.
  pads.stick_x(1, -30000, 0, keys);
  pads.stick_x(2, -30000, kMs, keys);
  // The first stick is still held: its small move is no new press.
  pads.stick_x(1, -20000, 2 * kMs, keys);
  EXPECT_EQ(taken(keys), (Keys{keys::kLeft, keys::kLeft}));
  // Unplugged, a controller's stick is forgotten with it.
  pads.unplugged(1);
  pads.stick_x(1, -30000, 3 * kMs, keys);
  EXPECT_EQ(taken(keys), Keys{keys::kLeft});
}

// Any order of events from any controllers: only the mapped keys come, a
// repeat when it is due and only of the way pressed last, one at a time,
// and nothing repeats once every controller is unplugged.
TEST(GamepadKeys, AnyOrderOfEventsKeepsTheRules) {
  const std::vector<std::string> mapped = {keys::kLeft, keys::kRight, keys::kUp, " ", "\r", "\x1b"};
  std::uint64_t state = 12345;
  const auto next = [&state](int n) {
    // The low bits of a generator that wraps at 64 bits repeat after short cycles, so only the
    // upper 31 bits are used. The seed is fixed, so a failing run and step come up again.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  for (int run = 0; run < 200; ++run) {
    GamepadKeys pads;
    std::int64_t now = 0;
    std::string last_repeating;  // the key of the last press that repeats
    for (int step = 0; step < 200; ++step) {
      // Steps of 0 to 299 ms are shorter than the first delay but often longer than a period, so
      // repeats are looked for both early and late.
      now += next(300) * kMs;
      KeyQueue keys;
      const int pad = next(3);
      const auto control = static_cast<PadControl>(next(static_cast<int>(PadControl::kOther) + 1));
      // Read before the event, since a repeat moves the due time on.
      const std::int64_t due = pads.next_repeat();
      switch (next(5)) {
        case 0: {
          if (pads.press(pad, control, now, keys) == 1) {
            const PadKey given = pad_key(control);
            last_repeating = given.repeats ? given.key : "";
          }
          break;
        }
        // last_repeating stays as it is here and when unplugged. That does no harm: once the
        // repeat has ended, none can come until another press sets the key anew.
        case 1: pads.release(pad, control); break;
        case 2: {
          const int values[] = {-32768, -16384, -13107, -8000, 0, 8000, 13107, 16383, 16384, 32767};
          if (pads.stick_x(pad, values[next(10)], now, keys) == 1) last_repeating = keys[0];
          break;
        }
        case 3: pads.unplugged(pad); break;
        case 4: {
          const int given = pads.repeat(now, keys);
          // With no repeat pending, due is kNoDeadline, which has to compare as later than now for
          // 0 to be expected.
          ASSERT_EQ(given, due <= now ? 1 : 0) << "run " << run << " step " << step;
          // However late the look, the next is still to come: no burst.
          ASSERT_GT(pads.next_repeat(), now) << "run " << run << " step " << step;
          if (given == 1) {
            ASSERT_EQ(keys[0], last_repeating) << "run " << run << " step " << step;
          }
          break;
        }
      }
      for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_NE(std::find(mapped.begin(), mapped.end(), keys[i]), mapped.end()) << "run " << run;
    }
    for (int pad = 0; pad < 3; ++pad) pads.unplugged(pad);
    EXPECT_EQ(pads.next_repeat(), Machine::kNoDeadline) << "run " << run;
  }
}

TEST(GamepadKeys, KeysBeyondTheQueuesRoomAreDropped) {
  GamepadKeys pads;
  KeyQueue keys;
  keys.set_room(1);
  // The return value counts keys that got into the queue, not presses. With room for one, Start's
  // key fills it, so the way pressed next returns 0, the repeat call adds nothing either, and the
  // key already waiting is not pushed out.
  EXPECT_EQ(pads.press(kPad, PadControl::kStart, 0, keys), 1);
  EXPECT_EQ(pads.press(kPad, PadControl::kDpadLeft, kMs, keys), 0);
  EXPECT_EQ(pads.repeat(pads.next_repeat(), keys), 0);
  EXPECT_EQ(taken(keys), Keys{"\r"});
}

}  // namespace
}  // namespace vx::window
