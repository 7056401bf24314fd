#include "console/render/cp437_font.h"

#include <gtest/gtest.h>

#include <set>

namespace vx::render {
namespace {

bool blank(const Glyph& g) {
  for (const std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
  const Font& font = cp437_font();
  for (int code = 0; code < 256; ++code) {
    const bool want_blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(blank(font[std::size_t(code)]), want_blank) << "code " << code;
  }
}

TEST(Font, PrintableGlyphsAreAllDifferent) {
  // A lookup that fell back to one glyph for many codes shows up here.
  const Font& font = cp437_font();
  std::set<Glyph> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    EXPECT_TRUE(seen.insert(font[std::size_t(code)]).second) << "code " << code;
  }
}

TEST(Font, ShadesAndBlocksAreTheVgaFontsOwn) {
  // The shades repeat every two rows, so that cells above each other join;
  // the upper half block is the top 7 rows, the lower one the bottom 8.
  const struct {
    int code;
    std::uint8_t even_row, odd_row;
    std::size_t first, last;  // the rows drawn; the others are blank
  } cases[] = {
      {176, 0x11, 0x44, 0, 15}, {177, 0x55, 0xAA, 0, 15}, {178, 0xDD, 0x77, 0, 15},
      {219, 0xFF, 0xFF, 0, 15}, {220, 0xFF, 0xFF, 8, 15}, {223, 0xFF, 0xFF, 0, 6},
      {221, 0xF0, 0xF0, 0, 15}, {222, 0x0F, 0x0F, 0, 15},
  };
  const Font& font = cp437_font();
  for (const auto& c : cases) {
    for (std::size_t y = 0; y < 16; ++y) {
      const std::uint8_t want = y < c.first || y > c.last ? 0 : y % 2 ? c.odd_row : c.even_row;
      EXPECT_EQ(font[std::size_t(c.code)][y], want) << "code " << c.code << " row " << y;
    }
  }
}

// Which edges of the cell a glyph's lines touch, so that the frame of the well
// joins up: across cells through the left and right columns, down through
// the top and bottom rows.
struct Edges {
  bool left, right, top, bottom;
  friend bool operator==(const Edges&, const Edges&) = default;
};

Edges edges_of(const Glyph& g) {
  Edges e{false, false, g[0] != 0, g[15] != 0};
  for (const std::uint8_t row : g) {
    e.left = e.left || (row & 0x80);
    e.right = e.right || (row & 0x01);
  }
  return e;
}

TEST(Font, BoxDrawingLinesReachTheEdgesTheyPointTo) {
  const struct {
    int code;
    Edges edges;
  } cases[] = {
      {179, {false, false, true, true}},  {196, {true, true, false, false}},
      {218, {false, true, false, true}},  {191, {true, false, false, true}},
      {192, {false, true, true, false}},  {217, {true, false, true, false}},
      {197, {true, true, true, true}},    {194, {true, true, false, true}},
      {193, {true, true, true, false}},   {195, {false, true, true, true}},
      {180, {true, false, true, true}},   {186, {false, false, true, true}},
      {205, {true, true, false, false}},  {201, {false, true, false, true}},
      {187, {true, false, false, true}},  {200, {false, true, true, false}},
      {188, {true, false, true, false}},
  };
  const Font& font = cp437_font();
  for (const auto& c : cases) {
    const Edges e = edges_of(font[std::size_t(c.code)]);
    EXPECT_EQ(e, c.edges) << "code " << c.code << ": left " << e.left << " right " << e.right
                          << " top " << e.top << " bottom " << e.bottom;
  }
}

}  // namespace
}  // namespace vx::render
