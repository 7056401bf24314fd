/*
 * Checks the bytes that the painter sends to a terminal for a run of cells, and the inverse of the
 * pair numbering that it needs to find a style's two colours. Short readable tags stand for the
 * control strings, so an expected output reads as a list of moves, attributes and colours. The
 * painter remembers the cursor and the style it left behind; a test starts with forget(80), which
 * clears that memory and gives the width. The last tests put exact RGB sequences in place of the
 * palette's, and ask for cursor moves alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/terminal/cell_painter.h"
#include "machines/terminal/cell_style.h"

namespace vx::term {
namespace {

// The number of colours must be the one that the pair was made with, as the same pair number means
// other colours with 8 than with 16.
TEST(PairColors, InvertsPairNumberForEveryVisibleCombination) {
  for (const int n : {8, 16}) {
    for (int bg = 0; bg < n; ++bg) {
      for (int fg = 0; fg < n; ++fg) {
        if (fg == bg) continue;
        EXPECT_EQ(pair_colors(pair_number(fg, bg, n), n), (PairColors{fg, bg}))
            << n << " colours, " << fg << " on " << bg;
      }
    }
  }
  EXPECT_EQ(pair_colors(0, 16), PairColors{});
  // The last of the 16 * 15 pairs is 240.
  EXPECT_EQ(pair_colors(241, 16), PairColors{});  // beyond the last pair
  EXPECT_EQ(pair_colors(5, 0), PairColors{});     // no colours at all
}

// Readable stand-ins for the terminal's control strings.
PaintStrings fake_strings(int palette) {
  PaintStrings s;
  s.sgr0 = "<0>";
  s.bold = "<b>";
  s.blink = "<k>";
  s.reverse = "<r>";
  // The strings are indexed by curses number, not by text-mode number: text-mode red, 4, comes out
  // as <f1>.
  for (int c = 0; c < 16; ++c) {
    s.fg[static_cast<std::size_t>(c)] = "<f" + std::to_string(c) + ">";
    s.bg[static_cast<std::size_t>(c)] = "<g" + std::to_string(c) + ">";
  }
  // The number of colours that the pairs are read back with; 0 stands for a terminal without
  // colours.
  s.palette = palette;
  s.move = [](int line, int col) {
    return "<@" + std::to_string(line) + "," + std::to_string(col) + ">";
  };
  return s;
}

// The arguments of one call of CellPainter::paint, with line and column counted from 0.
struct Paint {
  int line, col;
  Style style;
  std::string glyph;
};

Style colors16(int fg, int bg, bool bold = false, bool blink = false) {
  return Style{pair_number(fg, bg, 16), bold, blink, false};
}

// The first cell after forget() gets a move, a reset and both colours, as nothing about the
// terminal is known. Later ones get the differences. Going from bold and blink to bold alone takes
// a reset, which also loses the bold and the colours, so <0><b><f1><g0> is sent. After column 79
// terminals differ in where the cursor stands, so even the start of the next line needs a move.
// The cursor goes on by one cell for a glyph, not by its three bytes.
TEST(CellPainter, SendsOnlyTheMovesAndStyleChangesNeeded) {
  const struct {
    const char* what;
    std::vector<Paint> paints;
    std::string bytes;
  } cases[] = {
      // Text-mode red (4) is curses colour 1, light cyan (11) is 14.
      {"neighbours share one move and one style",
       {{3, 4, colors16(4, 0), "A"}, {3, 5, colors16(4, 0), "B"}},
       "<@3,4><0><f1><g0>AB"},
      {"a gap or another line moves the cursor",
       {{3, 4, colors16(4, 0), "A"}, {3, 7, colors16(4, 0), "B"}, {4, 8, colors16(4, 0), "C"}},
       "<@3,4><0><f1><g0>A<@3,7>B<@4,8>C"},
      {"a new colour sends only what differs",
       {{0, 0, colors16(4, 0), "A"}, {0, 1, colors16(11, 0), "B"}, {0, 2, colors16(11, 1), "C"}},
       "<@0,0><0><f1><g0>A<f14>B<g4>C"},
      {"an attribute going on is added, going off resets all",
       {{0, 0, colors16(4, 0), "A"},
        {0, 1, colors16(4, 0, true, true), "B"},
        {0, 2, colors16(4, 0, true), "C"}},
       "<@0,0><0><f1><g0>A<b><k>B<0><b><f1><g0>C"},
      {"the last column leaves the cursor's place unknown",
       {{5, 78, colors16(7, 0), "x"}, {5, 79, colors16(7, 0), "y"}, {6, 0, colors16(7, 0), "z"}},
       "<@5,78><0><f7><g0>xy<@6,0>z"},
      {"multi-byte glyphs are one cell",
       {{1, 1, colors16(7, 0), "\xe2\x96\x92"}, {1, 2, colors16(7, 0), "\xe2\x96\x92"}},
       "<@1,1><0><f7><g0>\xe2\x96\x92\xe2\x96\x92"},
  };
  const PaintStrings strings = fake_strings(16);
  for (const auto& c : cases) {
    CellPainter painter;
    painter.forget(80);
    std::string out;
    for (const Paint& p : c.paints) painter.paint(out, strings, p.line, p.col, p.style, p.glyph);
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

// The memory belongs to the painter and not to the output string: the second string is new, yet it
// needs neither a move nor a style. After forget() the same kind of cell is sent in full.
TEST(CellPainter, RemembersAcrossCallsUntilForgetting) {
  const PaintStrings strings = fake_strings(16);
  CellPainter painter;
  painter.forget(80);
  std::string first, second, third;
  painter.paint(first, strings, 2, 10, colors16(2, 0), "a");
  // The next present continues where the last one left the terminal.
  painter.paint(second, strings, 2, 11, colors16(2, 0), "b");
  EXPECT_EQ(second, "b");
  painter.forget(80);
  painter.paint(third, strings, 2, 12, colors16(2, 0), "c");
  EXPECT_EQ(third, "<@2,12><0><f2><g0>c");
}

TEST(CellPainter, EightColoursAndNone) {
  {
    // Eight colours: bright red on blue is bold red (curses 1) on blue (4).
    const PaintStrings strings = fake_strings(8);
    // The style's pair is numbered for 8 colours, so the strings must have a palette of 8 for it
    // to be read back as 4 on 1.
    const Style style = style_for(Cell{'A', 12, 1}, ColorDepth::k8);
    CellPainter painter;
    painter.forget(80);
    std::string out;
    painter.paint(out, strings, 0, 0, style, "A");
    EXPECT_EQ(out, "<@0,0><0><b><f1><g4>A");
  }
  {
    // No colours: a coloured background is reverse video, never a colour.
    const PaintStrings strings = fake_strings(0);
    CellPainter painter;
    painter.forget(80);
    std::string out;
    painter.paint(out, strings, 0, 0, style_for(Cell{'A', 7, 1}, ColorDepth::kNone), "A");
    // Taking reverse off needs the reset, and with no colours nothing has to be sent again after
    // it.
    painter.paint(out, strings, 0, 1, style_for(Cell{'B', 7, 0}, ColorDepth::kNone), "B");
    EXPECT_EQ(out, "<@0,0><0><r>A<0>B");
  }
}

// The values are 0 and 170, with 85 added to all three parts for the bright colours: light blue is
// 85, 85, 255. Brown is the exception, with its green halved to 85. Foreground 22 is brown (6)
// with the blink of 16, and the space of 20 on 6 gets the plain 7 without a blink.
TEST(CellPainter, DirectColoursAreTheExactTextModeValues) {
  // Starts from a terminal with no colours of its own: use_direct_colors must also raise the
  // palette to 16, or the pairs of the k16 styles below could not be read back.
  PaintStrings strings = fake_strings(0);
  use_direct_colors(strings);
  EXPECT_EQ(strings.palette, 16);
  const struct {
    Cell cell;
    std::string bytes;
  } cases[] = {
      {{'A', 6, 0}, "<0>\033[38;2;170;85;0m\033[48;2;0;0;0mA"},          // brown on black
      {{'A', 1, 4}, "<0>\033[38;2;0;0;170m\033[48;2;170;0;0mA"},         // blue on red
      {{'A', 3, 14}, "<0>\033[38;2;0;170;170m\033[48;2;255;255;85mA"},   // cyan on yellow
      {{'A', 9, 12}, "<0>\033[38;2;85;85;255m\033[48;2;255;85;85mA"},    // light blue on light red
      {{'A', 11, 5}, "<0>\033[38;2;85;255;255m\033[48;2;170;0;170mA"},   // light cyan on magenta
      {{'A', 8, 7}, "<0>\033[38;2;85;85;85m\033[48;2;170;170;170mA"},    // dark grey on grey
      {{'A', 15, 2}, "<0>\033[38;2;255;255;255m\033[48;2;0;170;0mA"},    // white on green
      {{'A', 0, 10}, "<0>\033[38;2;0;0;0m\033[48;2;85;255;85mA"},        // black on light green
      {{'A', 13, 0}, "<0>\033[38;2;255;85;255m\033[48;2;0;0;0mA"},       // light magenta
      {{'A', 22, 1}, "<0><k>\033[38;2;170;85;0m\033[48;2;0;0;170mA"},    // blinking brown
      {{'A', 31, 0}, "<0><k>\033[38;2;255;255;255m\033[48;2;0;0;0mA"},   // blinking white
      {{' ', 20, 6}, "<0>\033[38;2;170;170;170m\033[48;2;170;85;0m "},   // a space in brown
  };
  for (const auto& c : cases) {
    CellPainter painter;
    painter.forget(80);
    std::string out;
    painter.paint(out, strings, 0, 0, style_for(c.cell, ColorDepth::k16), "A");
    // The glyph is always "A" here; a space's bytes come from the cell.
    if (c.cell.ch == ' ') out.back() = ' ';
    EXPECT_EQ(out, "<@0,0>" + c.bytes) << int(c.cell.fg) << "/" << int(c.cell.bg);
  }
}

// move_to and paint share one idea of where the cursor is, so a move to a place already reached
// sends nothing. The style is remembered apart from it: the first cell painted here needs no move
// but still gets its reset and colours.
TEST(CellPainter, MovesTheCursorOnlyWhereItIsNot) {
  const PaintStrings strings = fake_strings(16);
  CellPainter painter;
  painter.forget(80);
  std::string out;
  painter.move_to(out, strings, 3, 10);
  EXPECT_EQ(out, "<@3,10>") << "nothing known yet";
  out.clear();
  painter.move_to(out, strings, 3, 10);
  EXPECT_EQ(out, "") << "already there";
  painter.paint(out, strings, 3, 10, colors16(7, 0), "a");
  EXPECT_EQ(out, "<0><f7><g0>a") << "a cell at the cursor needs no move";
  out.clear();
  painter.move_to(out, strings, 3, 11);
  EXPECT_EQ(out, "") << "writing a cell moved the cursor on";
  painter.move_to(out, strings, 3, 4);
  EXPECT_EQ(out, "<@3,4>");
  out.clear();
  painter.paint(out, strings, 3, 79, colors16(7, 0), "z");
  // The same cell again, yet the move is sent: writing in the last column made the place unknown.
  painter.move_to(out, strings, 3, 79);
  EXPECT_EQ(out, "<@3,79>z<@3,79>") << "after the last column the place is unknown";
  out.clear();
  painter.forget(80);
  painter.move_to(out, strings, 3, 79);
  EXPECT_EQ(out, "<@3,79>") << "forgotten";
}

}  // namespace
}  // namespace vx::term
