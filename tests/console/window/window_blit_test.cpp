#include "console/window/window_blit.h"

#include <gtest/gtest.h>

namespace vx::window {
namespace {

constexpr std::size_t kBytes = std::size_t{kPictureWidth} * kPictureHeight * 4;

// Rows follow one another from the top, without padding. x and y are not checked, so they must lie
// inside the picture.
void set_pixel(std::vector<std::uint8_t>& frame, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)) * 4];
  p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
}

TEST(WindowBlit, ChangedAreasAreWholeCellsOfEachTextRow) {
  const std::vector<std::uint8_t> before(kBytes, 0);
  std::vector<std::uint8_t> after = before;
  EXPECT_TRUE(changed_areas(before, after).empty());

  set_pixel(after, 20, 3, 1, 0, 0);    // row 1, column 3 (pixels 18..26)
  set_pixel(after, 100, 15, 0, 1, 0);  // row 1, column 12 (pixels 99..107)
  set_pixel(after, 719, 399, 0, 0, 1); // the last pixel: row 25, column 80
  // The + 3 picks the alpha byte, so a difference in any of the four bytes counts as a change.
  after[(16 * kPictureWidth + 40) * 4 + 3] = 7;  // alpha alone differs in row 2
  const std::vector<Rect> areas = changed_areas(before, after);
  ASSERT_EQ(areas.size(), 3u);
  // One area covers the row from its first changed cell to its last, with the unchanged cells
  // between: from pixel 18 to the end of column 12 at 108 is 90 wide.
  EXPECT_EQ(areas[0], (Rect{18, 0, 90, 16}));
  EXPECT_EQ(areas[1], (Rect{36, 16, 9, 16}));
  EXPECT_EQ(areas[2], (Rect{711, 384, 9, 16}));
}

TEST(WindowBlit, CopiesEachPixelAsASquareBlockInTheTargetsOrder) {
  std::vector<std::uint8_t> frame(kBytes, 0);
  set_pixel(frame, 0, 0, 0x11, 0x22, 0x33);
  set_pixel(frame, 1, 0, 0x44, 0x55, 0x66);
  set_pixel(frame, 0, 1, 0x77, 0x88, 0x99);
  // Scale 2, the picture 3 pixels in from the left and 1 down; the target
  // stores blue in the top byte and needs its low byte set.
  const int width = 1446, height = 802;
  // The fill is a value that the copy cannot produce here, so a pixel still holding it was not
  // written.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF);
  // Red is shifted by 8, green by 16 and blue by 24, then 0xFF is added in: 0x11, 0x22, 0x33
  // becomes 0x332211FF.
  const Target target{pixels.data(), width, height, width, {8, 16, 24, 0xFF}};
  const Rect place{3, 1, 1440, 800};
  // The cell of 9 by 16 doubles to 18 by 32, so it fills x 3 to 20 and y 1 to 32 of the target.
  blit_scaled(frame, {0, 0, 9, 16}, place, target);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; };
  const std::uint32_t first = 0x332211FF, second = 0x665544FF, below = 0x998877FF;
  EXPECT_EQ(at(3, 1), first);
  EXPECT_EQ(at(4, 2), first);
  EXPECT_EQ(at(5, 1), second);
  EXPECT_EQ(at(6, 2), second);
  EXPECT_EQ(at(3, 3), below);
  EXPECT_EQ(at(4, 4), below);
  EXPECT_EQ(at(7, 1), 0x000000FFu) << "black from the frame";
  EXPECT_EQ(at(20, 32), 0x000000FFu) << "the area's last pixel";
  EXPECT_EQ(at(21, 1), 0xDEADBEEFu) << "right of the area: untouched";
  EXPECT_EQ(at(3, 33), 0xDEADBEEFu) << "below the area: untouched";
  EXPECT_EQ(at(2, 1), 0xDEADBEEFu) << "left of the picture: untouched";
  EXPECT_EQ(at(3, 0), 0xDEADBEEFu) << "above the picture: untouched";
}

// At 4:3 every pixel of the frame lands as a solid block where the shared
// rule puts it, and a changed area covers exactly its blocks: no pixel of
// the window mixes two of the frame's, and none is left unpainted.
TEST(WindowBlit, AtFourByThreeEachPixelIsASolidBlockOfNearestRows) {
  // Every pixel of the frame a colour of its own.
  std::vector<std::uint8_t> frame(kBytes, 0);
  const auto colour = [](int x, int y) {
    return 0xFFu << 24 | std::uint32_t((x / 256) | (y / 256) << 4) << 16 | std::uint32_t(y % 256) << 8 |
           std::uint32_t(x % 256);
  };
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const std::uint32_t c = colour(x, y);
      set_pixel(frame, x, y, std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
    }
  const int width = 1446, height = 1084;
  const Rect place = picture_rect(width, height, PictureShape::kFourByThree);
  ASSERT_EQ(place, (Rect{3, 2, 1440, 1080}));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0x01020304);
  // Red in the low byte, as the frame holds it, and alpha set.
  const Target target{pixels.data(), width, height, width, {0, 8, 16, 0xFF000000}};
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; };

  const Rect cell{9, 16, 9, 16};  // row 2, column 2 of the text
  const Rect out = target_area(cell, place, width, height);
  EXPECT_EQ(out, (Rect{3 + 18, 2 + 44, 18, 87 - 44}));  // rows ceil(16 x 2.7) to ceil(32 x 2.7)
  blit_scaled(frame, cell, place, target);
  int painted = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= out.x && x < out.x + out.w && y >= out.y && y < out.y + out.h;
      if (!inside) {
        ASSERT_EQ(at(x, y), 0x01020304u) << "outside the cell's blocks: " << x << "," << y;
        continue;
      }
      const int sx = source_pixel(x - place.x, kPictureWidth, place.w);
      const int sy = source_pixel(y - place.y, kPictureHeight, place.h);
      ASSERT_TRUE(sx >= cell.x && sx < cell.x + cell.w && sy >= cell.y && sy < cell.y + cell.h) << x << "," << y;
      ASSERT_EQ(at(x, y), colour(sx, sy)) << x << "," << y;
      ++painted;
    }
  EXPECT_EQ(painted, out.w * out.h);

  // The whole frame: every window pixel of the picture is the one frame
  // pixel the rule maps it to.
  blit_scaled(frame, {0, 0, kPictureWidth, kPictureHeight}, place, target);
  for (int y = place.y; y < place.y + place.h; ++y)
    for (int x = place.x; x < place.x + place.w; ++x)
      ASSERT_EQ(at(x, y), colour(source_pixel(x - place.x, kPictureWidth, place.w),
                                 source_pixel(y - place.y, kPictureHeight, place.h)))
          << x << "," << y;
  EXPECT_EQ(at(2, 2), 0x01020304u) << "left of the picture";
  EXPECT_EQ(at(3, 1082), 0x01020304u) << "below the picture";
}

TEST(WindowBlit, WhatFallsOutsideTheTargetIsCut) {
  const std::vector<std::uint8_t> frame(kBytes, 0);
  const int width = 700, height = 390;  // smaller than the picture
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 1);
  const Target target{pixels.data(), width, height, width, {}};
  const Rect place = picture_rect(width, height);  // {-10, -5, 720, 400}
  EXPECT_EQ(target_area({0, 0, 720, 400}, place, width, height), (Rect{0, 0, 700, 390}));
  // The cell would start at x = 711 - 10 = 701, past the last column 699. Its rows from 379 on
  // would still fit, but no width is left, and the result is the empty Rect.
  EXPECT_EQ(target_area({711, 384, 9, 16}, place, width, height), (Rect{})) << "wholly outside";
  blit_scaled(frame, {0, 0, 720, 400}, place, target);
  // The pixels began as 1 and the frame is black, so a 0 everywhere proves that each one was
  // written.
  for (std::uint32_t p : pixels) ASSERT_EQ(p, 0u);
  // At scale 2 the cell starts at 240 + 9 * 2 = 258 and 140 + 16 * 2 = 172; nothing is cut.
  EXPECT_EQ(target_area({9, 16, 9, 16}, {240, 140, 1440, 800}, 1920, 1080), (Rect{258, 172, 18, 32}));
}

}  // namespace
}  // namespace vx::window
