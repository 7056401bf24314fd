/*
 * Checks the exact bytes that drawing cells sends to a terminal, with readable markers in place of
 * real control strings. A cell's colours are packed into a pair number inside a Style, and
 * CellPainter turns that back into colour strings, adding a cursor move or an attribute only when
 * its remembered state calls for it. That memory lasts from one paint to the next, so each test
 * calls forget(80) first to start from an unknown cursor and style on lines of 80 columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/frame.h"
#include "console/terminal/look.h"

namespace vx::term {
namespace {

TEST(PairColors, InvertsPairNumberForEveryVisibleCombination) {
  for (const int n : {8, 16}) {
    for (int bg = 0; bg < n; ++bg) {
      for (int fg = 0; fg < n; ++fg) {
        // Equal colours have no pair of their own: with 16 colours the 16 * 15 = 240 unequal
        // combinations take the numbers 1 to 240.
        if (fg == bg) continue;
        EXPECT_EQ(pair_colors(pair_number(fg, bg, n), n), (PairColors{fg, bg}))
            << n << " colours, " << fg << " on " << bg;
      }
    }
  }
  // Pair 0 stands for no chosen colours, so it gives the default value, as numbers out of range
  // do.
  EXPECT_EQ(pair_colors(0, 16), PairColors{});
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
  // All 16 entries are filled whatever the palette, so a colour sent by mistake shows up in the
  // compared bytes instead of vanishing as an empty string.
  for (int c = 0; c < 16; ++c) {
    s.fg[static_cast<std::size_t>(c)] = "<f" + std::to_string(c) + ">";
    s.bg[static_cast<std::size_t>(c)] = "<g" + std::to_string(c) + ">";
  }
  s.palette = palette;
  s.move = [](int line, int col) {
    return "<@" + std::to_string(line) + "," + std::to_string(col) + ">";
  };
  return s;
}

struct Paint {
  int line, col;
  Style style;
  std::string glyph;
};

// Takes text-mode colour numbers; the painter changes them to curses order on output, so
// colors16(4, 0) comes out as <f1><g0>.
Style colors16(int fg, int bg, bool bold = false, bool blink = false) {
  return Style{pair_number(fg, bg, 16), bold, blink, false};
}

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
    // The output is appended to, so the expected string covers the whole sequence of paints.
    for (const Paint& p : c.paints) painter.paint(out, strings, p.line, p.col, p.style, p.glyph);
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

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
  // Column 12 directly follows the last cell and the style is the same, so without the forget only
  // "c" would be sent.
  painter.paint(third, strings, 2, 12, colors16(2, 0), "c");
  EXPECT_EQ(third, "<@2,12><0><f2><g0>c");
}

TEST(CellPainter, EightColoursAndNone) {
  {
    // Eight colours: bright red on blue is bold red (curses 1) on blue (4).
    const PaintStrings strings = fake_strings(8);
    // Colour 12 is 8 + 4: bold carries the 8, and the red that is left fits a palette of eight.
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
    // Ending reverse video takes a full reset, and with no palette no colours follow it.
    painter.paint(out, strings, 0, 1, style_for(Cell{'B', 7, 0}, ColorDepth::kNone), "B");
    EXPECT_EQ(out, "<@0,0><0><r>A<0>B");
  }
}

}  // namespace
}  // namespace vx::term
