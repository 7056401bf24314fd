/*
 * Checks that a frame reports just the cells whose look has changed since the last update, so that
 * little is sent to the terminal. A test writes to a Screen, runs it through the update helper
 * below, and looks at the cells handed to the callback. The frame remembers between calls, so the
 * order of the updates matters.
 */
#include "machines/terminal/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::term {
namespace {

// Rows and columns count from 1, as in Screen::locate.
struct Drawn {
  int row, col;
  Cell look;
};

// Gathers the callback's cells and checks on each call that the count returned agrees with them.
std::vector<Drawn> update(ShownFrame& frame, const Screen& screen, int rows = 25) {
  std::vector<Drawn> drawn;
  const int count = frame.update(screen, rows, [&](int row, int col, const Cell& look) {
    drawn.push_back({row, col, look});
  });
  EXPECT_EQ(count, static_cast<int>(drawn.size()));
  return drawn;
}

TEST(ShownFrame, DrawsEverythingFirstThenOnlyWhatChanged) {
  Screen screen;
  ShownFrame frame;
  EXPECT_EQ(update(frame, screen).size(), 25u * 80u);
  EXPECT_TRUE(update(frame, screen).empty());

  screen.locate(3, 30);
  screen.set_color(4, 0);
  screen.print_text("\xB1\xB1", false);
  const auto drawn = update(frame, screen);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].row, 3);
  EXPECT_EQ(drawn[0].col, 30);
  EXPECT_EQ(drawn[1].col, 31);
  EXPECT_EQ(drawn[0].look, (Cell{177, 4, 0}));

  // Erasing the piece the way the game does (black glyphs on black) is a
  // change back to blank: drawn once, then nothing.
  screen.locate(3, 30);
  screen.set_color(0, 0);
  screen.print_text("\xB1\xB1", false);
  EXPECT_EQ(update(frame, screen).size(), 2u);
  // The cells now hold spaces instead of black shading, but both fold to the same blank look, so
  // nothing is drawn.
  screen.locate(3, 30);
  screen.print_text("  ", false);
  EXPECT_TRUE(update(frame, screen).empty());
}

// Invalidating drops the memory of what is shown, not the screen: all 2000 cells come again though
// none changed, and that update makes the frame valid again.
TEST(ShownFrame, InvalidateRedrawsWhole) {
  Screen screen;
  ShownFrame frame;
  update(frame, screen);
  frame.invalidate();
  EXPECT_FALSE(frame.valid());
  EXPECT_EQ(update(frame, screen).size(), 25u * 80u);
  EXPECT_TRUE(frame.valid());
}

TEST(ShownFrame, A24LineTerminalNeverDrawsRow25) {
  Screen screen;
  ShownFrame frame;
  const auto drawn = update(frame, screen, 24);
  EXPECT_EQ(drawn.size(), 24u * 80u);
  // The change on row 25 must not be reported, as it has no line to go to.
  screen.locate(25, 1);
  screen.print_text("X", false);
  EXPECT_TRUE(update(frame, screen, 24).empty());
}

}  // namespace
}  // namespace vx::term
