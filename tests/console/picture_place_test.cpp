// Where the picture goes in a room, in both shapes, and how each axis maps
// the picture's pixels onto the room's: every picture pixel a solid block
// of whole room pixels.

#include "console/picture_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vx {
namespace {

using render::Rect;
constexpr auto kSquare = PictureShape::kSquarePixels;
constexpr auto k43 = PictureShape::kFourByThree;

TEST(PicturePlace, TakesTheLargestWholeScaleOfItsShapeCentredInTheRoom) {
  const struct {
    int width, height;
    PictureShape shape;
    Rect rect;
    int scale;
  } cases[] = {
      {720, 400, kSquare, {0, 0, 720, 400}, 1},
      {1920, 1080, kSquare, {240, 140, 1440, 800}, 2},
      {700, 300, kSquare, {-10, -50, 720, 400}, 1},  // not even scale 1 fits: cut evenly
      {720, 540, k43, {0, 0, 720, 540}, 1},
      {1920, 1080, k43, {240, 0, 1440, 1080}, 2},    // a full-HD screen, filled top to bottom
      {1920, 1079, k43, {600, 269, 720, 540}, 1},    // a row short of scale 2
      {2560, 1440, k43, {560, 180, 1440, 1080}, 2},  // height limits: 1440 / 540 = 2
      {3840, 2160, k43, {480, 0, 2880, 2160}, 4},
      {2200, 5000, k43, {20, 1690, 2160, 1620}, 3},  // width limits
      {1441, 1081, k43, {0, 0, 1440, 1080}, 2},      // the odd pixel goes right and below
      {720, 400, k43, {0, -70, 720, 540}, 1},        // a room of square pixels' size: cut
      {0, 0, k43, {-360, -270, 720, 540}, 1},
  };
  for (const auto& c : cases) {
    const PicturePlace place = place_picture(c.width, c.height, c.shape);
    const std::string room = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                             picture_shape_name(c.shape);
    EXPECT_EQ(place.rect, c.rect) << room;
    EXPECT_EQ(place.scale, c.scale) << room;
    EXPECT_EQ(picture_scale(c.width, c.height, c.shape), c.scale) << room;
    if (c.shape == k43) {
      EXPECT_EQ(place.rect.w * 3, place.rect.h * 4) << room << ": not 4:3";
    }
  }
}

// Along each axis at every scale of both shapes: the blocks of the picture's
// pixels tile the shown length from edge to edge, each at least one pixel,
// all of the same size or of two sizes a pixel apart, and every pixel of a
// block shows that block's picture pixel.
TEST(PicturePlace, EveryPicturePixelIsASolidBlockOfWholePixels) {
  for (const PictureShape shape : {kSquare, k43}) {
    for (int scale = 1; scale <= 4; ++scale) {
      const PictureSize size = picture_size(scale, shape);
      const struct {
        const char* axis;
        int source, shown;
      } axes[] = {{"across", render::kFrameWidth, size.width}, {"down", render::kFrameHeight, size.height}};
      for (const auto& a : axes) {
        SCOPED_TRACE(picture_shape_name(shape) + " at scale " + std::to_string(scale) + ", " + a.axis);
        ASSERT_EQ(shown_edge(0, a.source, a.shown), 0);
        ASSERT_EQ(shown_edge(a.source, a.source, a.shown), a.shown);
        int smallest = a.shown, largest = 0;
        for (int i = 0; i < a.source; ++i) {
          const int begin = shown_edge(i, a.source, a.shown);
          const int end = shown_edge(i + 1, a.source, a.shown);
          ASSERT_GT(end, begin) << "pixel " << i << " is not shown";
          smallest = std::min(smallest, end - begin);
          largest = std::max(largest, end - begin);
          for (int at = begin; at < end; ++at) ASSERT_EQ(source_pixel(at, a.source, a.shown), i) << "at " << at;
        }
        EXPECT_LE(largest - smallest, 1);
        EXPECT_EQ(smallest, a.shown / a.source);
      }
    }
  }
  // Square pixels are whole blocks of the scale; at 4:3 the rows are 1.35
  // times the scale, rounded down or up.
  EXPECT_EQ(picture_size(3, kSquare), (PictureSize{2160, 1200}));
  EXPECT_EQ(picture_size(2, k43), (PictureSize{1440, 1080}));
  EXPECT_EQ(shown_edge(1, 400, 1080), 3);
  EXPECT_EQ(shown_edge(2, 400, 1080), 6);
  EXPECT_EQ(shown_edge(3, 400, 1080), 9);
  EXPECT_EQ(shown_edge(4, 400, 1080), 11);  // the fourth row: two tall, the three above three
}

TEST(PicturePlace, ShapesAreNamedAsTheCommandLineNamesThem) {
  const struct {
    const char* name;
    bool known;
    PictureShape shape;
  } cases[] = {
      {"1:1", true, kSquare}, {"4:3", true, k43},      {"4/3", false, kSquare}, {"16:9", false, kSquare},
      {"4:3 ", false, kSquare}, {"", false, kSquare},  {"43", false, kSquare},
  };
  for (const auto& c : cases) {
    PictureShape shape = c.shape == kSquare ? k43 : kSquare;  // other than the one wanted
    EXPECT_EQ(picture_shape_named(c.name, shape), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(shape, c.shape) << c.name;
      EXPECT_EQ(picture_shape_name(shape), c.name);
    }
  }
}

}  // namespace
}  // namespace vx
