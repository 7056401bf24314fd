/*
 * Checks that a ShownCells hands out just the cells of a Screen that look different from what it
 * last handed out. Each test changes the Screen and passes it to the update helper, which collects
 * the cells the callback gets. The ShownCells keeps its state between calls, so the order of the
 * calls decides what counts as changed.
 */
#include "machines/terminal/shown_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::term {
namespace {

struct Drawn {
  int row, col;
  Cell seen;
};

// The count that update returns must match the number of callback calls; each use of this helper
// checks it.
std::vector<Drawn> update(ShownCells& shown, const Screen& screen, int rows = 25) {
  std::vector<Drawn> drawn;
  const int count = shown.update(screen, rows, [&](int row, int col, const Cell& seen) {
    drawn.push_back({row, col, seen});
  });
  EXPECT_EQ(count, static_cast<int>(drawn.size()));
  return drawn;
}

TEST(ShownCells, DrawsEverythingFirstThenOnlyWhatChanged) {
  Screen screen;
  ShownCells shown;
  EXPECT_EQ(update(shown, screen).size(), 25u * 80u);
  EXPECT_TRUE(update(shown, screen).empty());

  screen.locate(3, 30);
  screen.set_color(4, 0);
  screen.print_text("\xB1\xB1", false);
  const auto drawn = update(shown, screen);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].row, 3);
  EXPECT_EQ(drawn[0].col, 30);
  EXPECT_EQ(drawn[1].col, 31);
  EXPECT_EQ(drawn[0].seen, (Cell{177, 4, 0}));

  // Erasing the piece the way the game does (black glyphs on black) is a
  // change back to blank: drawn once, then nothing.
  screen.locate(3, 30);
  screen.set_color(0, 0);
  screen.print_text("\xB1\xB1", false);
  EXPECT_EQ(update(shown, screen).size(), 2u);
  // The spaces replace characters 177 in the Screen, yet both look blank, so there is nothing to
  // draw.
  screen.locate(3, 30);
  screen.print_text("  ", false);
  EXPECT_TRUE(update(shown, screen).empty());
}

TEST(ShownCells, InvalidateRedrawsWhole) {
  Screen screen;
  ShownCells shown;
  update(shown, screen);
  shown.invalidate();
  EXPECT_FALSE(shown.valid());
  EXPECT_EQ(update(shown, screen).size(), 25u * 80u);
  EXPECT_TRUE(shown.valid());
}

TEST(ShownCells, A24LineTerminalNeverDrawsRow25) {
  Screen screen;
  ShownCells shown;
  const auto drawn = update(shown, screen, 24);
  EXPECT_EQ(drawn.size(), 24u * 80u);
  // Row 25 lies past the 24 rows asked for, so its change is not reported.
  screen.locate(25, 1);
  screen.print_text("X", false);
  EXPECT_TRUE(update(shown, screen, 24).empty());
}

}  // namespace
}  // namespace vx::term
