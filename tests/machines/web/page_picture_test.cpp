// The picture's size on the page, in device pixels, and the rows it is
// shown in: whole scales on a desktop, all the room on a touch screen,
// never larger than the room, never another shape, every picture row a
// band of whole device rows.

#include "machines/web/page_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vx::web {
namespace {

constexpr auto kSquare = PictureShape::kSquarePixels;
constexpr auto k43 = PictureShape::kFourByThree;

// A room in device pixels, and the picture's size there.
struct Room {
  const char* name;
  int width, height;
  PictureShape shape;
  PictureSize size;
};

TEST(PagePicture, ADesktopScalesByWholeDevicePixelsAndDownOnlyWhereNotEvenOneFits) {
  const Room cases[] = {
      {"room for 1.7 at ratio 1: one", 1224, 900, kSquare, {720, 400}},
      {"room for 2.4: two", 1728, 1000, kSquare, {1440, 800}},
      {"1100x700 CSS pixels at ratio 2", 2200, 1400, kSquare, {2160, 1200}},
      {"1000x700 CSS pixels at ratio 1.5", 1500, 1050, kSquare, {1440, 800}},
      {"exactly one fits", 720, 400, kSquare, {720, 400}},
      {"a tab too small for one: scaled down to fit", 500, 300, kSquare, {500, 277}},
      {"4:3 at two, rows of 2 or 3", 1600, 1200, k43, {1440, 1080}},
      {"4:3 a row short of two", 1920, 1079, k43, {720, 540}},
      {"4:3 in a room of square pixels' size: scaled down, not cut", 720, 400, k43, {533, 400}},
      {"4:3 in a small tab", 700, 500, k43, {666, 500}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_picture_size(c.width, c.height, c.shape, true), c.size) << c.name;
}

TEST(PagePicture, ATouchScreenGivesThePictureAllTheRoomAtItsShape) {
  const Room cases[] = {
      {"upright at ratio 3: as wide as the phone", 1170, 1293, kSquare, {1170, 650}},
      {"on its side: as high as the room", 1500, 669, kSquare, {1204, 669}},
      {"4:3 upright", 1170, 1293, k43, {1170, 877}},
      {"4:3 on its side", 1434, 807, k43, {1076, 807}},
      {"a room of one pixel", 1, 1, k43, {1, 1}},
      {"no room at all: still a pixel", 0, -5, kSquare, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_picture_size(c.width, c.height, c.shape, false), c.size) << c.name;

  // Any room: inside it, filling it one way, the shape to a pixel.
  for (const PictureShape shape : {kSquare, k43}) {
    const PictureSize one = picture_size(1, shape);
    for (int width = 40; width < 3000; width += 97) {
      for (int height = 30; height < 2000; height += 89) {
        const PictureSize size = page_picture_size(width, height, shape, false);
        const std::string room = std::to_string(width) + "x" + std::to_string(height);
        ASSERT_TRUE(size.width <= width && size.height <= height) << room;
        ASSERT_TRUE(size.width == width || size.height == height) << room << ": room left unused";
        ASSERT_LT(std::abs(size.width * one.height - size.height * one.width), one.width) << room;
      }
    }
  }
}

TEST(PagePicture, EveryPictureRowIsABandOfWholeDeviceRows) {
  // Taller than the picture: each row a band of 2 or 3 device rows (4:3 at
  // scale 2), or 1 or 2 (a phone's 877), in order, none left out; as tall:
  // one each; shorter: rows left out, never two mixed.
  const struct {
    int rows;
    int least, most;
  } cases[] = {{1080, 2, 3}, {877, 1, 3}, {540, 1, 2}, {400, 1, 1}};
  for (const auto& c : cases) {
    const std::vector<std::uint16_t> source = picture_rows(c.rows);
    ASSERT_EQ(source.size(), static_cast<std::size_t>(c.rows));
    int begin = 0;
    for (int row = 0; row < 400; ++row) {
      int end = begin;
      while (end < c.rows && source[static_cast<std::size_t>(end)] == row) ++end;
      ASSERT_GE(end - begin, c.least) << c.rows << " rows: picture row " << row;
      ASSERT_LE(end - begin, c.most) << c.rows << " rows: picture row " << row;
      begin = end;
    }
    EXPECT_EQ(begin, c.rows) << "rows that show no picture row";
  }
  const std::vector<std::uint16_t> half = picture_rows(200);
  for (std::size_t at = 0; at < half.size(); ++at) ASSERT_EQ(half[at], 2 * at);
  EXPECT_TRUE(picture_rows(0).empty());
}

}  // namespace
}  // namespace vx::web
