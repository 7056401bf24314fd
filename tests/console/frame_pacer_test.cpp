// When the Console presents a frame: the pacer's rules in made-up time, and
// the Console's wait loop over machines that draw the blinking themselves
// (a window, a page) and that do not (a terminal).

#include "console/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/view.h"
#include "test_console.h"

namespace vx {
namespace {

// Times here are made-up nanoseconds, so 10 * kMs is ten milliseconds; kNever as a next time means
// that no wake-up is due.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kFrame = FramePacer::kFrameNanos;
constexpr std::int64_t kNever = FramePacer::kNever;

// Each row builds a fresh pacer, puts it into one of four starting states at time 0, then asks
// once what to do at a later time. A present needs new content or a lost picture, a full frame
// since the last one, and no hold still in force.
TEST(FramePacer, PresentsOnlyWhatChangedAtMostSixtyTimesASecondAndNotOverAHeldFrame) {
  enum class Before { kNothing, kPresented, kHeld, kHeldThenWaited };
  // The two differ only in the first number, the screen version, so going from a to b stands for a
  // change on the screen and a to a for none.
  const FrameContent a{1, false, false};
  const FrameContent b{2, false, false};
  const struct {
    const char* what;
    Before before;          // at time 0, of content a
    std::int64_t at;
    FrameContent content;
    bool lost;
    bool present;
    // Compared only in rows that do not present; the kNever in the presenting rows is a filler.
    std::int64_t next;      // when it may be due, when not presenting
  } cases[] = {
      {"the first frame at once", Before::kNothing, 0, a, false, true, kNever},
      {"nothing changed: no wake-up", Before::kPresented, 500 * kMs, a, false, false, kNever},
      {"a change within the frame waits for it", Before::kPresented, 10 * kMs, b, false, false, kFrame},
      {"a change a frame later", Before::kPresented, kFrame, b, false, true, kNever},
      {"a lost picture, unchanged", Before::kPresented, 500 * kMs, a, true, true, kNever},
      {"a lost picture within the frame", Before::kPresented, kMs, a, true, false, kFrame},
      {"a held frame stays", Before::kHeld, 100 * kMs, b, false, false, kNever},
      {"a held frame stays, lost or not", Before::kHeld, 100 * kMs, a, true, false, kNever},
      {"the wait that followed the hold has ended", Before::kHeldThenWaited, 100 * kMs, b, false, true, kNever},
      {"the cursor went dark", Before::kPresented, 300 * kMs, FrameContent{1, true, false}, false, true, kNever},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    if (c.before != Before::kNothing) {
      if (c.before == Before::kPresented) {
        pacer.presented(0, a);
      } else {
        pacer.hold(0, a);
      }
      // Only the end of a wait releases a held frame: at 100 ms the same content b is refused
      // under kHeld and presented under kHeldThenWaited.
      if (c.before == Before::kHeldThenWaited) pacer.wait_ended();
    }
    const FramePacer::Decision d = pacer.at(c.at, c.content, c.lost);
    EXPECT_EQ(d.present, c.present);
    if (!d.present) {
      EXPECT_EQ(d.next, c.next);
    }
  }
}

// The version changes every millisecond, so only the frame interval limits the count. Time moves
// in whole milliseconds, so a frame that falls due between two steps goes out at the later one,
// and the total may land a little under sixty.
TEST(FramePacer, AScreenThatChangesAllTheTimeIsPresentedSixtyTimesASecond) {
  FramePacer pacer;
  int presented = 0;
  for (std::int64_t t = 0; t < 1000 * kMs; t += kMs) {
    const FrameContent content{static_cast<std::uint64_t>(t), false, false};
    if (pacer.at(t, content, false).present) {
      // The pacer is told of each frame that went out, since the next due time is measured from
      // it.
      pacer.presented(t, content);
      ++presented;
    }
  }
  EXPECT_GE(presented, 58);
  EXPECT_LE(presented, 60);
}

TEST(FramePacer, CountsTheBlinksOnlyWhereTheMachineDrawsThemAndTheyAreOnView) {
  Screen plain;
  Screen typing;
  typing.show_cursor(true);
  Screen blinking;
  // Adding 16 to a colour makes the text blink, here colour 14 on 0.
  blinking.set_color(16 + 14, 0);
  blinking.print_text("*", false);
  const std::int64_t dark_cursor = next_blink_flip_ns(0);                  // cursor off, text on
  // The division rounds down, so the added nanosecond puts the time just past the flip and not
  // just before it.
  const std::int64_t dark_text = kTextBlinkFrames * 1'000'000'000 / 70 + 1;  // text off, cursor on
  const struct {
    const char* what;
    bool draws_blink;
    const Screen& screen;
    std::int64_t at;
    bool cursor_lit, text_lit;
    bool wakes_at_flips;
  } cases[] = {
      {"a terminal blinks by itself", false, typing, 0, false, false, false},
      {"a terminal, blinking text", false, blinking, 0, false, false, false},
      {"nothing on view blinks", true, plain, 0, false, false, false},
      {"the cursor lit", true, typing, 0, true, false, true},
      {"the cursor dark", true, typing, dark_cursor, false, false, true},
      {"blinking text lit", true, blinking, 0, false, true, true},
      {"blinking text dark", true, blinking, dark_text, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    const FrameContent content = pacer.content(c.screen, c.at, c.draws_blink);
    EXPECT_EQ(content.version, c.screen.version());
    EXPECT_EQ(content.cursor_lit, c.cursor_lit);
    EXPECT_EQ(content.text_lit, c.text_lit);
    pacer.presented(c.at, content);
    // One millisecond later the blink phase is the same, so nothing is presented. What differs is
    // the wake-up: the next flip where something on view blinks and the machine draws it,
    // otherwise none.
    const FramePacer::Decision d = pacer.at(c.at + kMs, pacer.content(c.screen, c.at + kMs, c.draws_blink), false);
    EXPECT_FALSE(d.present);
    EXPECT_EQ(d.next, c.wakes_at_flips ? next_blink_flip_ns(c.at + kMs) : kNever);
  }
}

// The Console's loop over the in-memory machine: when frames reach it.

TEST(ConsoleFrames, AStillScreenIsPresentedOnceWhateverTheWait) {
  for (const bool blinks : {false, true}) {
    SCOPED_TRACE(blinks ? "a window" : "a terminal");
    TestConsole con;
    con.blinks = blinks;
    std::vector<std::int64_t> at;
    con.on_present = [&](const View&) { at.push_back(con.now()); };
    con.print_text("still", false);
    // The frame goes out as the wait begins, at time 0; the remaining ten seconds bring no other,
    // as the screen stays the same.
    con.delay_seconds(10);
    con.print_text(" again", false);
    con.delay_seconds(2);
    ASSERT_EQ(at.size(), 2u) << "one frame for each change, none while nothing changes";
    EXPECT_EQ(at[0], 0);
  }
}

TEST(ConsoleFrames, ATypingCursorBlinksOnlyOnAMachineThatDrawsIt) {
  for (const bool blinks : {false, true}) {
    SCOPED_TRACE(blinks ? "a window" : "a terminal");
    TestConsole con;
    con.blinks = blinks;
    std::vector<bool> lit;
    con.on_present = [&](const View& view) { lit.push_back(view.phase.cursor_on); };
    con.at_tick(182, "\r");  // ten seconds of a waiting line
    con.read_line("NAME");
    if (!blinks) {
      EXPECT_LE(lit.size(), 3u) << "a terminal shows its own cursor";
      continue;
    }
    // The cursor shows 8 frames of 70 a second and hides 8: 87 or so flips.
    EXPECT_GE(lit.size(), 80u);
    EXPECT_LE(lit.size(), 95u);
    // Neighbouring frames must differ in cursor phase, from the second frame on; the first pair is
    // not compared. Writing i + 1 < size() keeps the bound right even for an empty list, where
    // size() - 1 would wrap around.
    for (std::size_t i = 1; i + 1 < lit.size(); ++i) EXPECT_NE(lit[i], lit[i + 1]) << "a frame that showed nothing new";
  }
}

TEST(ConsoleFrames, AHeldFrameIsShownAtOnceAndStaysThroughTheNextWait) {
  TestConsole con;
  std::vector<std::string> shown;
  // Records the first four characters of row 1, with "!" added when the view is marked as held.
  con.on_present = [&](const View& view) { shown.push_back(view.screen.row_text(1).substr(0, 4) + (view.held ? "!" : "")); };
  con.print_text("FLSH", false);
  // Shows FLSH without waiting for a delay; the blanks printed next must not replace it during the
  // following wait.
  con.hold_frame();
  con.locate(1, 1);
  con.print_text("    ", false);
  con.delay_seconds(1);  // the flash is on view through this wait
  // The hold ended with that wait, but NEXT overwrites the blanks before another wait begins, so
  // the blank row never reaches the machine and two frames are expected, not three.
  con.locate(1, 1);
  con.print_text("NEXT", false);
  con.delay_seconds(1);
  EXPECT_EQ(shown, (std::vector<std::string>{"FLSH!", "NEXT"}));
}

}  // namespace
}  // namespace vx
