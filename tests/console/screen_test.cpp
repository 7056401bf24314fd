/*
 * Drives a Screen through its public calls and reads back rows, cells, cursor and counters to pin
 * down how text is laid out. Output starts at the cursor: text that fits a line but not the rest
 * of this one moves whole to the next, and longer text wraps. Rows 1 to 24 scroll and row 25 stays
 * put. A line end at the bottom only leaves a scroll pending, which later output carries out and
 * locate or clear drops.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// Columns count from 1 and string positions from 0, hence the col - 1. A length that reaches past
// the row's end gives a shorter string, and column 0 would make substr throw.
std::string text_at(const Screen& s, int row, int col, int length) {
  return s.row_text(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
}

std::string blank_row() { return std::string(Screen::kCols, ' '); }

// Rows 1..25 labelled "R1".."R25" at column 1.
void label_rows(Screen& s) {
  // Labels are printed without a line end, so labelling the bottom rows scrolls nothing. The
  // cursor is left behind the last label, so tests call locate before they print.
  for (int r = 1; r <= Screen::kRows; ++r) {
    s.locate(r, 1);
    // Built piece by piece: GCC 12 at -O2 mistakes `"R" + std::string` for an
    // overlapping copy (-Wrestrict).
    std::string label = "R";
    label += std::to_string(r);
    s.print_text(label, false);
  }
}

// A number that is not negative has a space where the minus would stand, so 250 takes five
// characters. INT64_MIN is included because its magnitude does not fit in a signed 64-bit integer.
TEST(NumberText, SignDigitsAndOneTrailingSpace) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {{250, " 250 "},
               {-3, "-3 "},
               {0, " 0 "},
               {7, " 7 "},
               {-32768, "-32768 "},
               {2147483647, " 2147483647 "},
               {INT64_MIN, "-9223372036854775808 "}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(Screen, PrintNumberWritesItsTextAtTheCursorWithTheLineRules) {
  Screen s;
  s.locate(3, 10);
  s.print_number(250, false);
  s.print_number(-3, true);
  // The window opens one column before the text: a blank in column 9, " 250 " in columns 10 to 14,
  // "-3 " in 15 to 17 and a blank in 18.
  EXPECT_EQ(text_at(s, 3, 9, 10), "  250 -3  ");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
  // Five characters from column 77 would run past column 80.
  s.locate(5, 77);
  s.print_number(250, false);
  EXPECT_EQ(text_at(s, 5, 77, 4), "    ");
  EXPECT_EQ(text_at(s, 6, 1, 5), " 250 ");
}

TEST(Screen, TextGoesAtTheCursorInTheCurrentColoursAndEndLineGoesToTheNextRow) {
  Screen s;
  s.set_color(14, 1);
  s.locate(5, 10);
  s.print_text("AB", false);
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 12);
  s.set_foreground(20);  // blinking red; the background stays
  s.print_text("C", true);
  EXPECT_EQ(text_at(s, 5, 10, 3), "ABC");
  // A cell keeps the colours it was printed in; the later set_foreground affects only the C.
  EXPECT_EQ(s.cell(5, 10), (Cell{'A', 14, 1}));
  EXPECT_EQ(s.cell(5, 12), (Cell{'C', 20, 1}));
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 1);
  s.print_text("", true);  // an empty line only moves on
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.row_text(6), blank_row());
}

TEST(Screen, ShortTextThatWouldRunPastColumn80StartsOnTheNextLine) {
  const struct {
    int col;
    int length;
    int row_after;  // where the text starts
    int col_after;
  } cases[] = {
      {71, 10, 3, 71},  // ends exactly in column 80: stays
      {72, 10, 4, 1},   // one too far: next line
      {2, 80, 4, 1},    // 80 characters fit only from column 1
      {1, 80, 3, 1},
      {80, 1, 3, 80},
  };
  // Text stays when col + length - 1 is at most 80: 71 + 10 - 1 is 80 and stays, 72 + 10 - 1 is 81
  // and moves.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " length " << c.length);
    Screen s;
    s.locate(3, c.col);
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    s.print_text(text, false);
    EXPECT_EQ(text_at(s, c.row_after, c.col_after, c.length), text);
    // The text moves as a whole, so no part of it may remain on row 3.
    if (c.row_after == 4) {
      EXPECT_EQ(s.row_text(3), blank_row());
    }
  }
}

TEST(Screen, TextAfterColumn80WasFilledStartsOnTheNextLine) {
  Screen s;
  s.locate(2, 79);
  s.print_text("ab", false);  // fills columns 79..80
  // Filling column 80 does not move the cursor down yet. If it did, a line end right after a full
  // line would skip a row.
  EXPECT_EQ(s.cursor_row(), 2);
  s.print_text("cd", false);
  EXPECT_EQ(text_at(s, 3, 1, 2), "cd");
  // Filling column 80 and then ending the line moves down one row only.
  s.locate(5, 71);
  s.print_text("0123456789", true);
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 1);
}

// 90 characters fit on no single line, so the text begins at the cursor instead of moving down: 6
// fill columns 75 to 80, 80 fill row 3 and the last 4 leave the cursor in column 5 of row 4.
TEST(Screen, LongerTextWrapsFromTheCursor) {
  Screen s;
  s.locate(2, 75);
  std::string text;
  for (int i = 0; i < 90; ++i) text += static_cast<char>('A' + i % 26);
  s.print_text(text, false);
  EXPECT_EQ(text_at(s, 2, 75, 6), text.substr(0, 6));
  EXPECT_EQ(text_at(s, 3, 1, 80), text.substr(6, 80));
  EXPECT_EQ(text_at(s, 4, 1, 4), text.substr(86, 4));
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 5);
}

TEST(Screen, LineEndAtTheBottomScrollsOnlyWhenTheNextCharacterComes) {
  for (int start_row : {24, 25}) {
    SCOPED_TRACE(testing::Message() << "from row " << start_row);
    Screen s;
    label_rows(s);
    s.locate(start_row, 10);
    s.print_text("end", true);
    // Both starts end up on row 24: a line end there stays on the row, and one on row 25 goes back
    // up to it.
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_col(), 1);
    EXPECT_TRUE(s.scroll_pending());
    EXPECT_EQ(text_at(s, 1, 1, 3), "R1 ");  // nothing moved yet

    s.print_text("next", false);
    EXPECT_FALSE(s.scroll_pending());
    EXPECT_EQ(text_at(s, 1, 1, 3), "R2 ");
    EXPECT_EQ(text_at(s, 22, 1, 3), "R23");
    if (start_row == 24) {
      // The label fills columns 1 to 3, six blanks follow, and "end" starts in column 10; the
      // whole row has moved up by one.
      EXPECT_EQ(text_at(s, 23, 1, 13), "R24      end ");
    }
    EXPECT_EQ(s.row_text(24), "next" + std::string(76, ' '));
    // Row 25 never scrolls.
    EXPECT_EQ(text_at(s, 25, 1, 3), "R25");
    if (start_row == 25) {
      EXPECT_EQ(text_at(s, 25, 10, 3), "end");
    }
  }
}

TEST(Screen, RunningPastColumn80OnTheBottomRowScrolls) {
  Screen s;
  label_rows(s);
  s.locate(24, 79);
  // Four characters from column 79 would end in column 82, so they move down whole and cause the
  // first scroll.
  s.print_text("abcd", false);  // starts on the next line, which scrolls
  EXPECT_EQ(text_at(s, 23, 1, 3), "R24");
  EXPECT_EQ(text_at(s, 24, 1, 5), "abcd ");

  s.locate(24, 79);
  std::string text;
  for (int i = 0; i < 82; ++i) text += static_cast<char>('a' + i % 26);
  s.print_text(text, false);  // longer than a line: wraps, and the wrap scrolls
  EXPECT_EQ(text_at(s, 23, 79, 2), text.substr(0, 2));
  EXPECT_EQ(text_at(s, 23, 1, 4), "abcd");
  // Two of the 82 characters fit on the old line, and the other 80 fill the new row 24 exactly.
  EXPECT_EQ(s.row_text(24), text.substr(2));
  EXPECT_EQ(text_at(s, 25, 1, 3), "R25");
  // Two scrolls in all have brought the third label to the top.
  EXPECT_EQ(text_at(s, 1, 1, 3), "R3 ");
}

TEST(Screen, LocateCancelsAPendingScroll) {
  Screen s;
  label_rows(s);
  s.locate(24, 1);
  s.print_text("x", true);
  ASSERT_TRUE(s.scroll_pending());
  s.locate(10, 5);
  EXPECT_FALSE(s.scroll_pending());
  // Had the scroll survived locate, this print would have pushed R1 off the top.
  s.print_text("y", false);
  EXPECT_EQ(text_at(s, 1, 1, 3), "R1 ");
  EXPECT_EQ(text_at(s, 10, 5, 1), "y");
}

TEST(Screen, EachLineEndAtTheBottomKeepsItsLine) {
  Screen s;
  label_rows(s);
  s.locate(24, 1);
  s.print_text("A", true);
  // This line end comes while a scroll is already pending. The two must not merge into one, or the
  // blank line would be lost and R2, not R3, would be at the top.
  s.print_text("", true);  // a blank line between A and B
  s.print_text("B", false);
  // The A overwrote only the R of the label R24.
  EXPECT_EQ(text_at(s, 22, 1, 3), "A24");
  EXPECT_EQ(s.row_text(23), blank_row());
  EXPECT_EQ(text_at(s, 24, 1, 2), "B ");
  EXPECT_EQ(text_at(s, 1, 1, 3), "R3 ");
}

TEST(Screen, ScrollBlanksRow24InTheCurrentColours) {
  Screen s;
  s.locate(24, 1);
  s.print_text("x", true);
  // The colours change between the line end and the scroll it left pending, which shows that the
  // blanks take the colours in force when the scroll happens. The x keeps 7 on 0, the colours of a
  // new screen.
  s.set_color(15, 4);
  s.print_text("y", false);
  EXPECT_EQ(s.cell(24, 1), (Cell{'y', 15, 4}));
  EXPECT_EQ(s.cell(24, 2), (Cell{' ', 15, 4}));
  EXPECT_EQ(s.cell(23, 1), (Cell{'x', 7, 0}));
  EXPECT_EQ(s.scrolls(), 1u);
}

TEST(Screen, ClearFillsWithSpacesInTheCurrentColoursAndHomesTheCursor) {
  Screen s;
  s.locate(12, 40);
  s.print_text("junk", true);
  s.set_color(2, 5);
  s.clear();
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 2, 5})) << r << "," << c;
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 1);
  // A pending scroll does not survive a clear.
  s.locate(24, 1);
  s.print_text("", true);
  s.clear();
  // With the scroll dropped, z lands in the home cell and the scroll count stays at zero.
  s.print_text("z", false);
  EXPECT_EQ(s.cell(1, 1).ch, 'z');
  EXPECT_EQ(s.scrolls(), 0u);
}

// Neither moving the cursor nor writing a cell's own contents over it counts as a change. For a
// real change the test asks only that the version rises, not by how much.
TEST(Screen, VersionGrowsOnlyWhenACellChanges) {
  Screen s;
  const auto v0 = s.version();
  s.locate(3, 3);
  EXPECT_EQ(s.version(), v0);
  s.print_text(" ", false);  // a space over a space in the same colours
  EXPECT_EQ(s.version(), v0);
  s.locate(3, 3);
  s.print_text("a", false);
  EXPECT_GT(s.version(), v0);
}

}  // namespace
}  // namespace vx
