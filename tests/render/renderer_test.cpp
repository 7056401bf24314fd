/*
 * Builds screens by hand, draws them with render_frame and checks the returned RGBA bytes pixel by
 * pixel. What a pixel should be comes from the font table, from pictures and colours written out
 * here, or from a second frame of the same screen drawn without the cursor or in another blink
 * phase. Tests look inside a cell through cell_pixel, which turns cell and offset into frame
 * coordinates for pixel, where the alpha is checked too. Loops over whole frames stop at the first
 * wrong colour, since a frame has 288000 pixels to complain about.
 */
#include "console/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "console/render/cp437_font.h"

namespace vx::render {
namespace {

using Frame = std::vector<std::uint8_t>;

// The first flag shows blinking text, the second the cursor: {false, true} hides only the text,
// {true, false} only the cursor.
constexpr BlinkPhase kAllOn{true, true};

// The pixel at (x, y) as 0xRRGGBB; a pixel whose alpha is not 255 fails the test.
std::uint32_t pixel(const Frame& f, int x, int y) {
  // Four bytes a pixel, rows one after the other without padding: pixel (2, 1) starts at byte (720
  // + 2) * 4 = 2888.
  const std::size_t at = (std::size_t(y) * kFrameWidth + std::size_t(x)) * 4;
  EXPECT_EQ(f[at + 3], 255) << "alpha at " << x << "," << y;
  return std::uint32_t{f[at]} << 16 | std::uint32_t{f[at + 1]} << 8 | f[at + 2];
}

// Pixel (x, y) of the cell at (row, col), both counted from 1 for the cell.
std::uint32_t cell_pixel(const Frame& f, int row, int col, int x, int y) {
  // Cell (3, 5) starts at pixel (36, 32). Here x runs to 8, the ninth column, which the font's
  // eight bits do not cover.
  return pixel(f, (col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
}

// The colour is set before put, which takes no colour of its own. The other cells keep the default
// look, and tests that scan the whole frame count on its black background.
Screen one_cell(int row, int col, int ch, int fg, int bg) {
  Screen s;
  s.set_color(fg, bg);
  s.put(row, col, static_cast<std::uint8_t>(ch));
  return s;
}

// The colour numbers, spelled out once more: a typo in the palette shows here.
constexpr std::uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000,
                                        0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF,
                                        0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55,
                                        0xFFFFFF};

TEST(RenderGlyph, CellsShowTheirFontRowsThenTheNinthColumn) {
  // 'A', the full block and the checkerboard, in a cell away from the corner.
  const Font& font = cp437_font();
  // The letters are made int so that the list has a single type; a mix of char and int would not
  // compile here.
  for (const int ch : {int{'A'}, int{'g'}, 219, 177, 196, 179}) {
    const Frame f = render_frame(one_cell(3, 5, ch, 14, 1), {}, kAllOn);
    const bool joins = ch >= 192 && ch <= 223;
    for (int y = 0; y < kCellHeight; ++y) {
      const unsigned bits = font[std::size_t(ch)][std::size_t(y)];
      for (int x = 0; x < 8; ++x) {
        // The highest bit is the leftmost pixel: a row of 0x18 lights x 3 and x 4.
        const bool on = (bits >> (7 - x)) & 1u;
        EXPECT_EQ(cell_pixel(f, 3, 5, x, y), on ? kColours[14] : kColours[1])
            << "code " << ch << " x " << x << " y " << y;
      }
      // Bit 0 is column x 7, the one a joining code repeats at x 8.
      const bool ninth_on = joins && (bits & 1u);
      EXPECT_EQ(cell_pixel(f, 3, 5, 8, y), ninth_on ? kColours[14] : kColours[1])
          << "code " << ch << " ninth column, y " << y;
    }
  }
}

// The test above takes its bits from the font table and so cannot notice a wrong table; this one
// can. For 176, even rows light x 3 and 7, odd rows x 1 and 5. 176 and 177 lie below 192, so their
// x 8 stays background, while the blocks from 219 on fill it wherever x 7 is lit.
TEST(RenderGlyph, BlocksAndShadesAsPatterns) {
  // Written as the picture, not through the font table.
  const struct {
    int ch;
    bool (*on)(int x, int y);  // x 0..8, y 0..15
  } cases[] = {
      {219, [](int, int) { return true; }},                             // ninth repeats
      {176, [](int x, int y) { return x < 8 && x % 4 == (y % 2 ? 1 : 3); }},  // sparse dots
      {177, [](int x, int y) { return x < 8 && (x + y) % 2 == 1; }},    // checkerboard
      {220, [](int, int y) { return y >= 8; }},                          // lower half, 9 wide
      {223, [](int, int y) { return y < 7; }},                           // top 7 rows, 9 wide
      {221, [](int x, int) { return x < 4; }},                           // left half
      {222, [](int x, int) { return x >= 4; }},                          // right half + ninth
  };
  for (const auto& c : cases) {
    const Frame f = render_frame(one_cell(10, 40, c.ch, 15, 4), {}, kAllOn);
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        EXPECT_EQ(cell_pixel(f, 10, 40, x, y), c.on(x, y) ? kColours[15] : kColours[4])
            << "code " << c.ch << " x " << x << " y " << y;
      }
    }
  }
}

TEST(RenderGlyph, OnlyCodes192To223CarryTheEighthColumnIntoTheNinth) {
  // Neighbours on both sides of the range; 196 and 205 must visibly join the
  // next cell, 179 and 186 must not touch it.
  const struct {
    int ch;
    bool joins;
  } cases[] = {{191, false}, {192, true}, {196, true}, {205, true}, {200, true},
               {223, true},  {224, false}, {179, false}, {186, false}, {187, false},
               {'-', false}, {'_', false}};
  for (const auto& c : cases) {
    const Frame f = render_frame(one_cell(7, 12, c.ch, 10, 0), {}, kAllOn);
    // Without this, a glyph that never lights its eighth column would pass the joining check with
    // blank pixels alone.
    bool eighth_ever_on = false;
    for (int y = 0; y < kCellHeight; ++y) {
      const std::uint32_t eighth = cell_pixel(f, 7, 12, 7, y);
      eighth_ever_on = eighth_ever_on || eighth == kColours[10];
      EXPECT_EQ(cell_pixel(f, 7, 12, 8, y), c.joins ? eighth : kColours[0])
          << "code " << c.ch << " y " << y;
    }
    // '_' is here although it does not join: its lit eighth column proves that the blank ninth is
    // the range at work and not an empty glyph.
    if (c.ch == 196 || c.ch == 205 || c.ch == 192 || c.ch == '_') {
      EXPECT_TRUE(eighth_ever_on) << "code " << c.ch << " should reach the right edge";
    }
  }
}

TEST(RenderFrame, EachCellLandsInItsOwnNineBySixteenBox) {
  // A full block in the corners and the middle; every other pixel is background.
  const struct {
    int row, col;
  } cases[] = {{1, 1}, {1, 80}, {25, 1}, {25, 80}, {13, 41}};
  for (const auto& c : cases) {
    const Frame f = render_frame(one_cell(c.row, c.col, 219, 12, 0), {}, kAllOn);
    // An assertion that ends the test, because the loops below would read past a shorter buffer.
    ASSERT_EQ(f.size(), std::size_t{720 * 400 * 4});
    int lit = 0;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // Plain 9 and 16 rather than the renderer's constants, so that a change of those shows.
        // Cell (13, 41) covers x 360 to 368 and y 192 to 207.
        const bool inside = x / 9 == c.col - 1 && y / 16 == c.row - 1;
        const std::uint32_t p = pixel(f, x, y);
        lit += p == kColours[12];
        if (p != (inside ? kColours[12] : kColours[0])) {
          ADD_FAILURE() << "cell " << c.row << "," << c.col << ": pixel " << x << "," << y;
          return;
        }
      }
    }
    // Catches a box cut off by the frame's edge: column 80 must still have all nine columns, x 711
    // to 719.
    EXPECT_EQ(lit, 9 * 16);
  }
}

TEST(RenderFrame, EveryPaletteEntryAsForegroundAndBackground) {
  for (int i = 0; i < 16; ++i) {
    Screen s;
    // i and 15 - i are never equal, as their sum is odd, so foreground and background can be told
    // apart in every round.
    s.set_color(i, 15 - i);
    s.put(1, 1, 219);  // all foreground
    s.put(1, 2, ' ');  // all background
    s.set_color(16 + i, 15 - i);
    s.put(1, 3, 219);  // blinking colours are the same colours while shown
    const Frame f = render_frame(s, {}, kAllOn);
    // One pixel is enough, since the full block and the space are each of one colour throughout.
    EXPECT_EQ(cell_pixel(f, 1, 1, 4, 4), kColours[i]) << "fg " << i;
    EXPECT_EQ(cell_pixel(f, 1, 2, 4, 4), kColours[15 - i]) << "bg " << 15 - i;
    EXPECT_EQ(cell_pixel(f, 1, 3, 4, 4), kColours[i]) << "fg " << 16 + i;
    EXPECT_EQ(kPalette[std::size_t(i)], kColours[i]);
  }
}

TEST(RenderFrame, BlinkingTextHidesToItsBackgroundOnly) {
  Screen s;
  // Adding 16 to a foreground makes it blink. The steady neighbour has the same letter and colours
  // and serves as the reference in both phases.
  s.set_color(16 + 14, 2);
  s.put(4, 4, 'A');
  s.set_color(14, 2);
  s.put(4, 5, 'A');
  const Frame on = render_frame(s, {}, {true, true});
  const Frame off = render_frame(s, {}, {false, true});
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      EXPECT_EQ(cell_pixel(on, 4, 4, x, y), cell_pixel(on, 4, 5, x, y)) << x << "," << y;
      EXPECT_EQ(cell_pixel(off, 4, 4, x, y), kColours[2]) << x << "," << y;
      EXPECT_EQ(cell_pixel(off, 4, 5, x, y), cell_pixel(on, 4, 5, x, y)) << x << "," << y;
    }
  }
}

TEST(RenderCursor, UnderlinesRows14And15InTheForegroundColour) {
  Screen s;
  s.set_color(4, 1);
  s.put(12, 30, 'M');
  s.set_color(16 + 6, 1);
  s.put(20, 70, 'W');  // a blinking cell: the cursor shows even while the text hides
  // A cursor without a fourth value takes the foreground of its cell, less the 16 for blinking:
  // the cell in 16 + 6 gives colour 6. A fourth value overrides the cell.
  const struct {
    Cursor cursor;
    BlinkPhase phase;
    std::uint32_t colour;
  } cases[] = {{{true, 12, 30}, {true, true}, kColours[4]},
               {{true, 20, 70}, {true, true}, kColours[6]},
               {{true, 20, 70}, {false, true}, kColours[6]},
               {{true, 1, 1}, {true, true}, kColours[7]},  // a blank default cell
               // In a colour of its own: it shows even over a cell in black on black.
               {{true, 3, 3, 14}, {true, true}, kColours[14]},
               {{true, 12, 30, 9}, {true, true}, kColours[9]}};
  for (const auto& c : cases) {
    // Drawn in the same phase as the frame under test, so that the cursor is the only difference
    // between the two.
    const Frame plain = render_frame(s, {}, c.phase);
    const Frame f = render_frame(s, c.cursor, c.phase);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // For a cursor at (12, 30) that is x 261 to 269 and y 190 to 191.
        const bool underline = x / 9 == c.cursor.col - 1 && y / 16 == c.cursor.row - 1 &&
                               y % 16 >= 14;
        const std::uint32_t want = underline ? c.colour : pixel(plain, x, y);
        if (pixel(f, x, y) != want) {
          ADD_FAILURE() << "cursor " << c.cursor.row << "," << c.cursor.col << ": pixel " << x
                        << "," << y;
          return;
        }
      }
    }
  }
}

TEST(RenderCursor, StandsWhereTheNextTypedCharacterGoesInItsColour) {
  Screen s;
  // The cells are cleared to black on black first, so a cursor colour taken from the cell would be
  // 0 and not 11.
  s.set_color(0, 0);
  s.clear();
  s.set_color(11, 0);
  s.locate(19, 1);
  // Four characters from column 1 leave the position at column 5, still in row 19.
  s.print_text("? AB", false);
  EXPECT_FALSE(cursor_of(s).visible);
  s.show_cursor(true);
  const Cursor c = cursor_of(s);
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.row, 19);
  EXPECT_EQ(c.col, 5);
  EXPECT_EQ(c.colour, 11) << "the colour of the typing, not of the black-on-black cell";
  // After the last column it stands at the start of the next row.
  s.locate(20, 80);
  s.print_text("Z", false);
  EXPECT_EQ(cursor_of(s).row, 21);
  EXPECT_EQ(cursor_of(s).col, 1);
}

// Rows count from 1 to 25 and columns from 1 to 80. The last four cases each put one coordinate
// just outside while the cursor is visible and in its shown phase, so only the place can be what
// hides it.
TEST(RenderCursor, DrawsNothingWhenHiddenOffPhaseOrOffTheScreen) {
  const Screen s = one_cell(5, 5, 'X', 15, 0);
  const Frame plain = render_frame(s, {}, kAllOn);
  const struct {
    Cursor cursor;
    BlinkPhase phase;
  } cases[] = {{{false, 5, 5}, {true, true}}, {{true, 5, 5}, {true, false}},
               {{true, 0, 5}, {true, true}},  {{true, 26, 5}, {true, true}},
               {{true, 5, 0}, {true, true}},  {{true, 5, 81}, {true, true}}};
  for (const auto& c : cases) {
    EXPECT_EQ(render_frame(s, c.cursor, c.phase), plain)
        << c.cursor.visible << " " << c.cursor.row << "," << c.cursor.col;
  }
}

TEST(RenderFrame, RandomCellsGiveOnlyPaletteColours) {
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937 random(437);
  // Foregrounds reach 31 to take in the blinking colours; backgrounds stop at 15.
  std::uniform_int_distribution<int> code(0, 255), fg(0, 31), bg(0, 15), phase(0, 1);
  Screen s;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      s.set_color(fg(random), bg(random));
      s.put(row, col, static_cast<std::uint8_t>(code(random)));
    }
  }
  for (int round = 0; round < 4; ++round) {
    // The cursor visits (1, 1), (7, 21), (13, 41) and (19, 61), each with random phases.
    const Frame f = render_frame(s, {true, 1 + round * 6, 1 + round * 20},
                                 {phase(random) == 1, phase(random) == 1});
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::uint32_t p = pixel(f, x, y);
        if (std::find(std::begin(kColours), std::end(kColours), p) == std::end(kColours)) {
          ADD_FAILURE() << "colour " << std::hex << p << " at " << std::dec << x << "," << y;
          return;
        }
      }
    }
  }
}

TEST(RenderFrame, RefusesAFrameOfTheWrongSize) {
  const Screen s;
  // The buffer must fit exactly: an empty one, one a byte short and one a whole pixel too long are
  // all refused.
  for (const std::size_t size : {std::size_t{0}, kFrameBytes - 1, kFrameBytes + 4}) {
    std::vector<std::uint8_t> buffer(size);
    EXPECT_THROW(render_frame(s, {}, kAllOn, buffer), std::invalid_argument) << size;
  }
}

}  // namespace
}  // namespace vx::render
