/*
 * Checks where the 80-column screen goes on a terminal of a given size, and what is shown in its
 * place when it does not fit. layout_for decides whether and where it is shown, place_on_terminal
 * maps a cell through that layout, and the size message is wrapped and centred for the terminals
 * that are too small.
 */
#include "machines/terminal/layout.h"

#include <gtest/gtest.h>

namespace vx::term {
namespace {

// The fields are shown, top, left and rows. The margins are halved rounding down: 31 lines leave 6
// over, so top is 3, and 81 columns leave 1, so left is 0. With 24 lines the last row is given up.
TEST(TerminalLayout, CentredShownOn24LinesElseTooSmall) {
  const struct {
    int lines, cols;
    Layout layout;
  } cases[] = {
      {25, 80, {true, 0, 0, 25}},  {24, 80, {true, 0, 0, 24}},  {26, 81, {true, 0, 0, 25}},
      {31, 100, {true, 3, 10, 25}}, {50, 200, {true, 12, 60, 25}},
      {23, 80, {}},                {25, 79, {}},                {20, 60, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_for(c.lines, c.cols), c.layout) << c.lines << "x" << c.cols;
}

TEST(TerminalLayout, ScreenPositionsMoveWithTheCentringAndRowsNotShownHaveNone) {
  const struct {
    Layout layout;
    int row, col;
    std::optional<Place> place;
  } cases[] = {
      {layout_for(25, 80), 1, 1, Place{0, 0}},
      {layout_for(25, 80), 12, 20, Place{11, 19}},
      {layout_for(25, 80), 25, 80, Place{24, 79}},
      {layout_for(31, 100), 12, 20, Place{14, 29}},  // 3 lines down, 10 columns in
      {layout_for(24, 80), 24, 5, Place{23, 4}},
      {layout_for(24, 80), 25, 5, std::nullopt},     // row 25 is not shown on 24 lines
      {layout_for(20, 60), 1, 1, std::nullopt},      // too small: nothing is shown
      {layout_for(25, 80), 0, 1, std::nullopt},
      {layout_for(25, 80), 1, 81, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_on_terminal(c.layout, c.row, c.col), c.place)
        << c.layout.top << "+" << c.layout.left << " " << c.row << "," << c.col;
  }
}

// The arguments are lines, then columns; the text gives columns first.
TEST(TerminalLayout, SizeMessageNamesBothSizesAndTheWayOut) {
  EXPECT_EQ(size_message(20, 60),
            "VIRXANEL needs a terminal of at least 80x24 (this one is 60x20). "
            "Make it larger, or press Escape or Ctrl-C to quit.");
}

// The width is inclusive: "one two" fits in 7. Spaces at a break are dropped, even two of them,
// and a width of 0 gives no lines.
TEST(TerminalLayout, WrapBreaksAtSpacesAndCutsLongWords) {
  const struct {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"short text", 20, {"short text"}},
      {"one two three", 7, {"one two", "three"}},
      {"one  two", 3, {"one", "two"}},
      {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
      {"", 5, {}},
      {"abc", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(TerminalLayout, SizeMessageIsCentredAndFits) {
  const struct {
    int lines, cols;
  } sizes[] = {{20, 60}, {23, 79}, {5, 20}, {1, 10}, {2, 200}};
  for (const auto& size : sizes) {
    const auto placed = place_size_message(size.lines, size.cols);
    ASSERT_FALSE(placed.empty()) << size.lines << "x" << size.cols;
    EXPECT_LE(static_cast<int>(placed.size()), size.lines);
    std::string joined;
    for (const PlacedLine& p : placed) {
      EXPECT_GE(p.col, 0);
      EXPECT_LE(p.col + static_cast<int>(p.text.size()), size.cols);
      // Centred: the margins differ by at most one column.
      const int right = size.cols - p.col - static_cast<int>(p.text.size());
      // An odd column left over goes to the right margin.
      EXPECT_LE(right - p.col, 1);
      EXPECT_GE(right - p.col, 0);
      EXPECT_GE(p.line, 0);
      EXPECT_LT(p.line, size.lines);
      joined += (joined.empty() ? "" : " ") + p.text;
    }
    // When the lines are used up the message may have been cut short, so the whole text is
    // expected only where a line is left free.
    if (size.cols >= 20 && static_cast<int>(placed.size()) < size.lines) {
      EXPECT_EQ(joined, size_message(size.lines, size.cols));
    }
  }
  const auto two = place_size_message(20, 60);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].line, 9);
  EXPECT_EQ(two[1].line, 10);
}

}  // namespace
}  // namespace vx::term
