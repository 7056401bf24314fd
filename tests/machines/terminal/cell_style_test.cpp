/*
 * Tables of cases for the steps that take a text-mode cell to a curses terminal: its colour
 * numbers, the depth and source of colour, the pair for two colours, the style and the glyph.
 * Colours go in as text-mode numbers, with 16 added to a foreground that blinks. The expected
 * styles are written with pair_number, so they check which colours are chosen, while the numbering
 * itself has a test of its own.
 */
#include "machines/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <set>

namespace vx::term {
namespace {

// The two orders swap the bits of red and blue: text-mode 1 (blue) is curses 4, and 3 (cyan, green
// with blue) is 6. Black, green, magenta and white read the same either way.
TEST(TerminalColors, TextModeOrderBecomesCursesOrder) {
  // Curses numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
  // 6 cyan, 7 white; +8 the bright forms.
  const struct {
    int text_mode;
    short curses;
  } cases[] = {{0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7},
               {8, 8}, {9, 12}, {12, 9}, {14, 11}, {15, 15}};
  for (const auto& c : cases) EXPECT_EQ(kCursesColor[c.text_mode], c.curses) << c.text_mode;
  // Covers the bright numbers that the table leaves out, such as 11: 3 becomes 6, so 11 becomes
  // 14.
  for (int n = 0; n < 8; ++n) EXPECT_EQ(kCursesColor[n + 8], kCursesColor[n] + 8) << n;
}

// Two different colours out of 16 make 16 * 15 = 240 pairs, and pair 0 is reserved, so a terminal
// with 240 pairs is one short and drops to 8 colours. In the same way 8 colours need 8 * 7 = 56
// pairs besides pair 0, and 56 in all give no colour. Without has_colors the counts do not matter.
TEST(TerminalColors, DepthFromWhatTheTerminalOffers) {
  const struct {
    bool has_colors;
    int colors, pairs;
    ColorDepth depth;
  } cases[] = {
      {true, 256, 65536, ColorDepth::k16}, {true, 16, 256, ColorDepth::k16},
      {true, 16, 240, ColorDepth::k8},     {true, 8, 64, ColorDepth::k8},
      {true, 8, 56, ColorDepth::kNone},    {false, 256, 65536, ColorDepth::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_depth(c.has_colors, c.colors, c.pairs), c.depth) << c.colors << "/" << c.pairs;
  }
}

// A no_color that is not empty wins over colorterm, while an empty one counts as unset. The
// colorterm words are matched exactly, case included; another value falls back to the palette.
TEST(TerminalColors, SourceFromTheEnvironment) {
  const struct {
    const char* no_color;
    const char* colorterm;
    ColorSource source;
  } cases[] = {
      {nullptr, nullptr, ColorSource::kPalette},
      {nullptr, "truecolor", ColorSource::kDirect},
      {nullptr, "24bit", ColorSource::kDirect},
      {nullptr, "yes", ColorSource::kPalette},
      {nullptr, "", ColorSource::kPalette},
      {nullptr, "TrueColor", ColorSource::kPalette},
      {nullptr, "truecolour", ColorSource::kPalette},
      {"1", nullptr, ColorSource::kNone},
      {"0", nullptr, ColorSource::kNone},  // any value but the empty one
      {"1", "truecolor", ColorSource::kNone},
      {"", nullptr, ColorSource::kPalette},
      {"", "24bit", ColorSource::kDirect},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_source(c.no_color, c.colorterm), c.source)
        << (c.no_color ? c.no_color : "(unset)") << " / " << (c.colorterm ? c.colorterm : "(unset)");
  }
}

TEST(TerminalColors, PairsAreDistinctAndWithinTheTerminalsRange) {
  for (const int n : {8, 16}) {
    std::set<short> seen;
    for (int bg = 0; bg < n; ++bg) {
      for (int fg = 0; fg < n; ++fg) {
        // A glyph in its own background colour cannot be seen, so no pair is kept for it; that is
        // what lets 16 colours fit.
        if (fg == bg) continue;
        const short pair = pair_number(fg, bg, n);
        EXPECT_GE(pair, 1);
        // 8 colours come with 64 pairs (0 reserved), 16 must fit COLOR_PAIR's 8 bits.
        EXPECT_LE(pair, n == 8 ? 63 : 255);
        EXPECT_TRUE(seen.insert(pair).second) << fg << " on " << bg;
      }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n * (n - 1)));
  }
}

// Cells that look alike must fold to one form, so that comparing them finds no change. A blank
// takes its background as its foreground too: 17 is blue (1) blinking, on blue it shows nothing,
// and it becomes a space of 1 on 1.
TEST(CellStyle, InvisibleDifferencesFoldAway) {
  const struct {
    Cell in, out;
  } cases[] = {
      {{177, 0, 0}, {' ', 0, 0}},    // the well's empty cell: black on black
      {{177, 17, 1}, {' ', 1, 1}},   // blinking blue on blue
      {{0, 7, 0}, {' ', 0, 0}},      // code 0 shows as a space
      {{' ', 14, 1}, {' ', 1, 1}},   // a space's foreground does not show
      {{177, 4, 0}, {177, 4, 0}},    // a visible glyph stays as it is
      {{'A', 20, 1}, {'A', 20, 1}},  // blinking red on blue
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible_cell(c.in), c.out) << int(c.in.ch) << " " << int(c.in.fg) << "/" << int(c.in.bg);
  }
}

// A space has no visible foreground, so it loses its blink and gets 7, or 0 where the background
// is 7 itself. With 8 colours the bright bit of the foreground turns into bold and that of the
// background is dropped. Colour 9 on 1 would then be 1 on 1 and vanish, so it becomes bold 7 on 1.
// Without colours, a background other than black turns into reverse.
TEST(CellStyle, StylePerDepth) {
  const struct {
    Cell cell;
    ColorDepth depth;
    Style style;
  } cases[] = {
      {{'A', 4, 0}, ColorDepth::k16, {pair_number(4, 0, 16), false, false, false}},
      {{'A', 12, 1}, ColorDepth::k16, {pair_number(12, 1, 16), false, false, false}},
      {{'A', 20, 0}, ColorDepth::k16, {pair_number(4, 0, 16), false, true, false}},
      {{' ', 20, 1}, ColorDepth::k16, {pair_number(7, 1, 16), false, false, false}},
      {{' ', 7, 7}, ColorDepth::k16, {pair_number(0, 7, 16), false, false, false}},
      {{'A', 12, 0}, ColorDepth::k8, {pair_number(4, 0, 8), true, false, false}},
      {{'A', 4, 0}, ColorDepth::k8, {pair_number(4, 0, 8), false, false, false}},
      {{'A', 9, 1}, ColorDepth::k8, {pair_number(7, 1, 8), true, false, false}},
      {{'A', 14, 9}, ColorDepth::k8, {pair_number(6, 1, 8), true, false, false}},
      {{'A', 15, 0}, ColorDepth::kNone, {0, true, false, false}},
      {{'A', 7, 1}, ColorDepth::kNone, {0, false, false, true}},
  };
  for (const auto& c : cases) {
    const Style s = style_for(c.cell, c.depth);
    EXPECT_EQ(s, c.style) << int(c.cell.ch) << " " << int(c.cell.fg) << "/" << int(c.cell.bg)
                          << " got pair " << s.pair << " bold " << s.bold << " blink " << s.blink
                          << " reverse " << s.reverse;
  }
}

// The flag marks a letter that stands for a shape in the terminal's line drawing set: code 201 is
// the letter l there, the upper left corner. Codes with no such shape keep their Unicode character
// and a false flag even without UTF-8, as 130 does.
TEST(TerminalGlyphs, UnicodeInUtf8LineDrawingElsewhere) {
  const struct {
    std::uint8_t code;
    Glyph utf8, other;
  } cases[] = {
      {177, {false, U'▒'}, {true, U'a'}}, {201, {false, U'╔'}, {true, U'l'}},
      {205, {false, U'═'}, {true, U'q'}}, {186, {false, U'║'}, {true, U'x'}},
      {187, {false, U'╗'}, {true, U'k'}}, {188, {false, U'╝'}, {true, U'j'}},
      {200, {false, U'╚'}, {true, U'm'}}, {24, {false, U'↑'}, {true, U'-'}},
      {25, {false, U'↓'}, {true, U'.'}},  {26, {false, U'→'}, {true, U'+'}},
      {27, {false, U'←'}, {true, U','}},  {130, {false, U'é'}, {false, U'é'}},
      {'A', {false, U'A'}, {false, U'A'}}, {0, {false, U' '}, {false, U' '}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyph_for(c.code, true), c.utf8) << int(c.code);
    EXPECT_EQ(glyph_for(c.code, false), c.other) << int(c.code);
  }
}

}  // namespace
}  // namespace vx::term
