/*
 * Feeds events of controllers, sticks, held buttons and typed keys to a Controls, and checks the
 * keys that reach a KeyQueue and when the next repeat is due. Time is a number the tests pass in,
 * so nothing sleeps. A press queues its key at once, while a repeat comes only from a call of
 * repeat() at or after the time next_repeat() gives; kNoDeadline there means that nothing repeats.
 * Tables cover the single rules, and a seeded run mixes the events while keeping its own record of
 * the key that may repeat.
 */
#include "console/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/keys.h"

namespace vx {
namespace {

// Times are in nanoseconds, so 500 * kMs is the half second before a first repeat.
constexpr std::int64_t kMs = 1'000'000;
constexpr int kPad = 3;

// Empties the queue as it reads it, so a later call sees only the keys given since this one.
std::vector<std::string> taken(KeyQueue& keys) {
  std::vector<std::string> out;
  while (!keys.empty()) out.push_back(keys.take_front());
  return out;
}

using Keys = std::vector<std::string>;

// Each control's key in play, and where the game waits for a yes or a no
// (the play-again question, the erase question's line) or for anything
// else: only the south and east buttons change, to Y and N.
TEST(Controls, EachControlGivesItsKeyAndOnlyTheWaysAndRotateRepeat) {
  const struct {
    PadControl control;
    std::string in_play;
    bool repeats;
    std::string at_yes_no;
  } cases[] = {
      {PadControl::kDpadLeft, keys::kLeft, true, keys::kLeft},
      {PadControl::kStickLeft, keys::kLeft, true, keys::kLeft},
      {PadControl::kDpadRight, keys::kRight, true, keys::kRight},
      {PadControl::kStickRight, keys::kRight, true, keys::kRight},
      {PadControl::kDpadUp, keys::kUp, true, keys::kUp},
      {PadControl::kSouth, keys::kUp, true, "Y"},
      {PadControl::kEast, " ", false, "N"},
      {PadControl::kStart, "\r", false, "\r"},
      {PadControl::kBack, "\x1b", false, "\x1b"},
      {PadControl::kDpadDown, "", false, ""},
      {PadControl::kWest, "", false, ""},
      {PadControl::kNorth, "", false, ""},
      {PadControl::kOther, "", false, ""},
  };
  const struct {
    Awaited awaited;
    bool yes_or_no;
  } waits[] = {
      {Awaited::kNothing, false},    {Awaited::kPlay, false},       {Awaited::kAnyKey, false},
      {Awaited::kSkillLevel, false}, {Awaited::kJunkRows, false},   {Awaited::kName, false},
      {Awaited::kEraseAnswer, true}, {Awaited::kYesNo, true},
  };
  for (const auto& w : waits) {
    for (const auto& c : cases) {
      SCOPED_TRACE("control " + std::to_string(static_cast<int>(c.control)) + " awaiting " +
                   std::to_string(static_cast<int>(w.awaited)));
      const std::string key = w.yes_or_no ? c.at_yes_no : c.in_play;
      // A key that the wait has changed does not repeat: South repeats Up in play, but its Y at a
      // yes-or-no question comes once. East's N does not repeat either, as its drop never did.
      const bool repeats = key == c.in_play && c.repeats;
      EXPECT_EQ(pad_key(c.control, w.awaited).key, key);
      Controls pads;
      // Told before the press, because the wait at the moment of the press decides which key the
      // control gives.
      pads.awaiting(w.awaited);
      KeyQueue keys;
      // The result counts the keys queued, so a control without a key gives 0.
      EXPECT_EQ(pads.press(kPad, c.control, 0, keys), key.empty() ? 0 : 1);
      EXPECT_EQ(taken(keys), key.empty() ? Keys{} : Keys{key});
      // The press was at time 0, so the first repeat is due at exactly the delay.
      EXPECT_EQ(pads.next_repeat(), repeats ? kRepeatDelayNs : Machine::kNoDeadline);
    }
  }
}

// The page's own buttons hold keys as the controls do: the ways and rotate
// repeat, nothing else does.
TEST(Controls, AKeyHeldOnTheMachinesOwnButtonsRepeatsAsAControlDoes) {
  const struct {
    std::string key;
    bool repeats;
  } cases[] = {
      {keys::kLeft, true}, {keys::kRight, true}, {keys::kUp, true},   {keys::kDown, false},
      {keys::kSpace, false}, {keys::kEnter, false}, {keys::kEscape, false}, {"7", false}, {"Y", false},
  };
  for (const auto& c : cases) {
    Controls pads;
    KeyQueue keys;
    EXPECT_EQ(pads.hold(c.key, 0, keys), 1) << c.key;
    EXPECT_EQ(taken(keys), Keys{c.key});
    EXPECT_EQ(pads.next_repeat(), c.repeats ? kRepeatDelayNs : Machine::kNoDeadline) << c.key;
    // Asked at the very moment a repeat would be due, so a 0 means the key does not repeat, not
    // that it is too early.
    EXPECT_EQ(pads.repeat(kRepeatDelayNs, keys), c.repeats ? 1 : 0) << c.key;
    EXPECT_EQ(taken(keys), c.repeats ? Keys{c.key} : Keys{}) << c.key;
  }
  Controls pads;
  KeyQueue keys;
  EXPECT_EQ(pads.hold("", 0, keys), 0) << "a button that gives no key";
  EXPECT_TRUE(keys.empty());
}

// Wakes exactly when the next repeat is due, as the window's sleep does,
// and gives the times of the keys up to `until`.
std::vector<std::int64_t> repeat_times(Controls& pads, std::int64_t until) {
  std::vector<std::int64_t> times;
  KeyQueue keys;
  // Each repeat must move next_repeat() on, or this loop would not end.
  for (std::int64_t due = pads.next_repeat(); due <= until; due = pads.next_repeat()) {
    // One nanosecond early must give no key and must leave the due time alone, since the next call
    // expects its repeat at that same time.
    EXPECT_EQ(pads.repeat(due - 1, keys), 0) << "a repeat before it was due";
    EXPECT_EQ(pads.repeat(due, keys), 1);
    EXPECT_EQ(taken(keys), Keys{keys::kLeft});
    times.push_back(due);
  }
  return times;
}

TEST(Controls, AHeldWayRepeatsAfterHalfASecondThenElevenTimesASecond) {
  Controls pads;
  KeyQueue keys;
  // Not zero, so that a due time counted from the clock's start instead of from the press would
  // show.
  const std::int64_t t0 = 7 * kMs;
  ASSERT_EQ(pads.press(kPad, PadControl::kDpadLeft, t0, keys), 1);
  EXPECT_EQ(taken(keys), Keys{keys::kLeft});
  // The first repeat falls at 500 ms and eleven more must fit by 1500 ms, which needs a period of
  // at most 1000 / 11, about 90.9 ms. A twelfth would need 83.3 ms or less.
  const std::vector<std::int64_t> times = repeat_times(pads, t0 + 1500 * kMs);
  // Half a second of waiting, then a second at eleven a second.
  ASSERT_EQ(times.size(), 12u);
  EXPECT_EQ(times.front(), t0 + 500 * kMs);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], kRepeatPeriodNs);

  pads.release(kPad, PadControl::kDpadLeft);
  EXPECT_EQ(pads.next_repeat(), Machine::kNoDeadline);
  // A whole minute later there is still nothing to give: letting go ended the repeat instead of
  // putting it off.
  EXPECT_EQ(pads.repeat(t0 + 60'000 * kMs, keys), 0);
  EXPECT_TRUE(keys.empty());
}

TEST(Controls, ALateWakeGivesOneRepeatAndGoesOnFromThere) {
  Controls pads;
  KeyQueue keys;
  pads.press(kPad, PadControl::kStickRight, 0, keys);
  taken(keys);
  // The first repeat was due at 500 ms, so a wake at 3000 ms is 2500 ms late. The missed repeats
  // are not made up for, as a burst of them would move the piece many columns at once.
  EXPECT_EQ(pads.repeat(3000 * kMs, keys), 1);
  EXPECT_EQ(taken(keys), Keys{keys::kRight});
  // Counted from the late wake, not from the time that was missed.
  EXPECT_EQ(pads.next_repeat(), 3000 * kMs + kRepeatPeriodNs);
}

// What is held and pressed, in order, on which controller; then whether a
// repeat is still running and of which key.
TEST(Controls, OnlyTheControlPressedLastRepeats) {
  // The pad and control count for kPress and kRelease, and the pad alone for kUnplug. In the other
  // steps they only fill the places before the key or the wait.
  struct Step {
    enum { kPress, kRelease, kUnplug, kHold, kLetGo, kType, kAwait } what;
    int pad = 0;
    PadControl control = PadControl::kOther;
    std::string key = {};               // of kHold, kLetGo, kType
    Awaited awaited = Awaited::kPlay;  // of kAwait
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
      // The page's own buttons and the keyboard, with the controllers.
      {"a button held on the page repeats", {{Step::kHold, 0, PadControl::kOther, keys::kLeft}}, keys::kLeft},
      {"letting go of it ends the repeat",
       {{Step::kHold, 0, PadControl::kOther, keys::kLeft}, {Step::kLetGo, 0, PadControl::kOther, keys::kLeft}},
       ""},
      {"Drop pressed on the page ends the repeat of Left held there",
       {{Step::kHold, 0, PadControl::kOther, keys::kLeft}, {Step::kHold, 0, PadControl::kOther, keys::kSpace}},
       ""},
      {"letting go of another button leaves it alone",
       {{Step::kHold, 0, PadControl::kOther, keys::kLeft}, {Step::kLetGo, 0, PadControl::kOther, keys::kRight}},
       keys::kLeft},
      {"a key typed ends a controller's repeat",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kType, 0, PadControl::kOther, keys::kSpace}}, ""},
      {"a key typed ends a button's repeat",
       {{Step::kHold, 0, PadControl::kOther, keys::kRight}, {Step::kType, 0, PadControl::kOther, "x"}}, ""},
      {"a controller's press takes a button's repeat over",
       {{Step::kHold, 0, PadControl::kOther, keys::kRight}, {Step::kPress, 0, PadControl::kDpadLeft},
        {Step::kLetGo, 0, PadControl::kOther, keys::kRight}},
       keys::kLeft},
      {"a controller let go leaves a button's repeat alone",
       {{Step::kPress, 0, PadControl::kDpadLeft}, {Step::kHold, 0, PadControl::kOther, keys::kRight},
        {Step::kRelease, 0, PadControl::kDpadLeft}},
       keys::kRight},
      {"the game waiting for something else ends it",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kAwait, 0, PadControl::kOther, {}, Awaited::kNothing}},
       ""},
      {"being told the same wait again leaves it alone",
       {{Step::kPress, 1, PadControl::kDpadLeft}, {Step::kAwait, 0, PadControl::kOther, {}, Awaited::kPlay}},
       keys::kLeft},
  };
  for (const auto& c : cases) {
    Controls pads;
    // Set before the steps, so that a later kAwait of kPlay is the same wait told again, and one
    // of kNothing is a change.
    pads.awaiting(Awaited::kPlay);
    KeyQueue keys;
    std::int64_t now = 0;
    for (const Step& step : c.steps) {
      // Steps lie 10 ms apart, far less than the repeat delay, and repeat() is not called until
      // all of them are done.
      now += 10 * kMs;
      switch (step.what) {
        case Step::kPress: pads.press(step.pad, step.control, now, keys); break;
        case Step::kRelease: pads.release(step.pad, step.control); break;
        case Step::kUnplug: pads.unplugged(step.pad); break;
        case Step::kHold: pads.hold(step.key, now, keys); break;
        case Step::kLetGo: pads.let_go(step.key); break;
        case Step::kType: pads.typed(step.key, keys); break;
        case Step::kAwait: pads.awaiting(step.awaited); break;
      }
    }
    // Throws away the keys of the presses themselves, so that what is queued below comes from the
    // repeat alone.
    taken(keys);
    const std::int64_t due = pads.next_repeat();
    if (c.repeating.empty()) {
      EXPECT_EQ(due, Machine::kNoDeadline) << c.name;
      // Ten seconds is well past any delay, so a repeat that was only postponed would be caught
      // here.
      EXPECT_EQ(pads.repeat(now + 10'000 * kMs, keys), 0) << c.name;
    } else {
      ASSERT_NE(due, Machine::kNoDeadline) << c.name;
      EXPECT_EQ(pads.repeat(due, keys), 1) << c.name;
      EXPECT_EQ(taken(keys), Keys{c.repeating}) << c.name;
    }
  }
}

// Of the full travel of 32767, half is 16383.5, so 16384 presses and 16383 does not. Two fifths is
// 13106.8, so 13107 still holds and 13106 lets go. The left side mirrors this.
TEST(Controls, TheStickPressesAWayPastHalfItsTravelAndLetsGoBelowTwoFifths) {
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
    Controls pads;
    KeyQueue keys;
    std::int64_t now = 0;
    // In {20000, 13106, 16384} the first value presses Right, the second lets go and the third
    // presses again, so two keys come. The values are 1 ms apart, too close for a repeat.
    for (int v : c.values) pads.stick_x(kPad, v, now += kMs, keys);
    EXPECT_EQ(taken(keys), c.keys) << ::testing::PrintToString(c.values);
    // A held way repeats, so a pending deadline shows that the stick still counts as held after
    // the last value.
    EXPECT_EQ(pads.next_repeat() != Machine::kNoDeadline, c.held_at_end) << ::testing::PrintToString(c.values);
  }
}

TEST(Controls, EachControllerHasAStickOfItsOwn) {
  Controls pads;
  KeyQueue keys;
  pads.stick_x(1, -30000, 0, keys);
  pads.stick_x(2, -30000, kMs, keys);
  // The first stick is still held: its small move is no new press.
  pads.stick_x(1, -20000, 2 * kMs, keys);
  EXPECT_EQ(taken(keys), (Keys{keys::kLeft, keys::kLeft}));
  // Unplugged, a controller's stick is forgotten with it.
  pads.unplugged(1);
  // Were the old position kept, this stick would still count as held to the left and give no key.
  pads.stick_x(1, -30000, 3 * kMs, keys);
  EXPECT_EQ(taken(keys), Keys{keys::kLeft});
}

// Any order of events from any controllers, the page's own buttons, the
// keyboard and the game's waits: only the mapped keys come, a repeat when
// it is due and only of the control pressed last, one at a time, and
// nothing repeats once every controller is unplugged and every button let
// go.
TEST(Controls, AnyOrderOfEventsKeepsTheRules) {
  // The space and the 7 do not repeat, so holding them also tries a button that ends a repeat
  // without starting one.
  const std::vector<std::string> held = {keys::kLeft, keys::kRight, keys::kUp, " ", "7"};
  const std::vector<std::string> mapped = {keys::kLeft, keys::kRight, keys::kUp, " ", "\r", "\x1b", "Y", "N", "7"};
  // A fixed seed gives the same events each time, so the run and step in a failure message can be
  // found again.
  std::uint64_t state = 12345;
  const auto next = [&state](int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  for (int run = 0; run < 200; ++run) {
    Controls pads;
    std::int64_t now = 0;
    // Releases and unplugging do not clear it. That does no harm, as it is compared only when a
    // repeat really comes, and one that has ended gives none.
    std::string last_repeating;  // the key of the last press that repeats
    // Without it, letting go of the page's Left would wipe the record of a Left that a controller
    // is repeating.
    bool held_on_buttons = false;  // and whether it was a button's
    for (int step = 0; step < 200; ++step) {
      // A step takes 0 to 299 ms, so a held key becomes due after two steps at the earliest.
      now += next(300) * kMs;
      // A new queue for each step: keys[0] below is then a key of this very step, and the room
      // never runs out.
      KeyQueue keys;
      const int pad = next(3);
      const auto control = static_cast<PadControl>(next(static_cast<int>(PadControl::kOther) + 1));
      // Read before the event, since repeat() moves the due time on.
      const std::int64_t due = pads.next_repeat();
      switch (next(8)) {
        case 0: {
          // A control without a key gives 0 and leaves a running repeat alone, so the record stays
          // too.
          if (pads.press(pad, control, now, keys) == 1) {
            const PadKey given = pad_key(control, pads.awaited());
            last_repeating = given.repeats ? given.key : "";
            held_on_buttons = false;
          }
          break;
        }
        case 5: {
          const std::string& key = held[static_cast<std::size_t>(next(static_cast<int>(held.size())))];
          if (next(2) == 0) {
            pads.hold(key, now, keys);
            // Holding a key that does not repeat ends the repeat before it, hence the empty
            // record.
            last_repeating = repeats_when_held(key) ? key : "";
            held_on_buttons = true;
          } else {
            pads.let_go(key);
            if (held_on_buttons && key == last_repeating) last_repeating = "";
          }
          break;
        }
        case 6:
          pads.typed("7", keys);
          last_repeating = "";
          break;
        case 7: {
          const auto awaited = static_cast<Awaited>(next(static_cast<int>(Awaited::kYesNo) + 1));
          // Compared before awaiting() replaces the old wait. Only a changed wait ends a repeat;
          // the same one told again does not.
          if (awaited != pads.awaited()) last_repeating = "";
          pads.awaiting(awaited);
          break;
        }
        case 1: pads.release(pad, control); break;
        case 2: {
          // Values at and around both marks, so that the stick often presses, holds between the
          // marks, and lets go.
          const int values[] = {-32768, -16384, -13107, -8000, 0, 8000, 13107, 16383, 16384, 32767};
          if (pads.stick_x(pad, values[next(10)], now, keys) == 1) {
            // The stick gives only Left and Right, which repeat whatever the game waits for, so no
            // check of repeats is needed.
            last_repeating = keys[0];
            held_on_buttons = false;
          }
          break;
        }
        case 3: pads.unplugged(pad); break;
        case 4: {
          const int given = pads.repeat(now, keys);
          // With nothing repeating, due is kNoDeadline, which has to lie beyond any time reached
          // here for this check and the next to hold.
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
    // Both loops are needed: the last repeat may belong to any of the three controllers or to a
    // button of the page.
    for (int pad = 0; pad < 3; ++pad) pads.unplugged(pad);
    for (const std::string& key : held) pads.let_go(key);
    EXPECT_EQ(pads.next_repeat(), Machine::kNoDeadline) << "run " << run;
  }
}

TEST(Controls, KeysBeyondTheQueuesRoomAreDropped) {
  Controls pads;
  KeyQueue keys;
  keys.set_room(1);
  EXPECT_EQ(pads.press(kPad, PadControl::kStart, 0, keys), 1);
  // Enter fills the only place, so Left is dropped and the count is 0, though the control was
  // pressed.
  EXPECT_EQ(pads.press(kPad, PadControl::kDpadLeft, kMs, keys), 0);
  // The queue is still full, so this gives nothing either.
  EXPECT_EQ(pads.repeat(pads.next_repeat(), keys), 0);
  // The key already waiting is the one kept; a later key does not push it out.
  EXPECT_EQ(taken(keys), Keys{"\r"});
}

}  // namespace
}  // namespace vx
