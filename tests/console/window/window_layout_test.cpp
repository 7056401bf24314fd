#include "console/window/window_layout.h"

#include <gtest/gtest.h>

namespace vx::window {
namespace {

TEST(WindowLayout, PictureTakesTheLargestWholeScaleCentredOnBlack) {
  const struct {
    int width, height;
    Rect rect;
  } cases[] = {
      {720, 400, {0, 0, 720, 400}},
      {1440, 800, {0, 0, 1440, 800}},
      {1439, 800, {359, 200, 720, 400}},     // a pixel short of scale 2
      {1920, 1080, {240, 140, 1440, 800}},    // height limits: 1080 / 400 = 2
      {2560, 1440, {200, 120, 2160, 1200}},   // scale 3
      {3000, 800, {780, 0, 1440, 800}},       // width to spare, height limits
      {721, 401, {0, 0, 720, 400}},           // the odd pixel goes right and below
      {1000, 2000, {140, 800, 720, 400}},
  };
  for (const auto& c : cases) EXPECT_EQ(picture_rect(c.width, c.height), c.rect) << c.width << "x" << c.height;
}

TEST(WindowLayout, TooSmallAnOutputCutsThePictureEvenlyAtScaleOne) {
  EXPECT_EQ(picture_scale(700, 300), 1);
  EXPECT_EQ(picture_rect(700, 300), (Rect{-10, -50, 720, 400}));
  EXPECT_EQ(picture_scale(0, 0), 1);
}

TEST(WindowLayout, OpensAtTheLargestScaleThatFitsWithTheWindowFrame) {
  const struct {
    int usable_width, usable_height, scale;
  } cases[] = {
      {1920, 1050, 2},  // a full-HD screen less a panel
      {1600, 1000, 2},
      {1456, 848, 2},   // exactly 1440x800 and the frame
      {1455, 848, 1},   // a pixel short in width
      {1456, 847, 1},   // and in height
      {3840, 2100, 5},
      {1280, 1024, 1},
      {640, 480, 1},    // never below the picture's own size
  };
  for (const auto& c : cases)
    EXPECT_EQ(opening_scale(c.usable_width, c.usable_height), c.scale) << c.usable_width << "x" << c.usable_height;
}

TEST(WindowLayout, OpensAtFourByThreeAtTheLargestScaleOfThatShape) {
  const struct {
    int usable_width, usable_height, scale;
  } cases[] = {
      {1920, 1050, 1},  // 1440x1080 and the frame are taller than a full-HD screen less a panel
      {1456, 1128, 2},  // exactly 1440x1080 and the frame
      {1456, 1127, 1},
      {2560, 1400, 2},
      {3840, 2100, 3},
      {640, 480, 1},    // never below the picture's own size
  };
  for (const auto& c : cases)
    EXPECT_EQ(opening_scale(c.usable_width, c.usable_height, PictureShape::kFourByThree), c.scale)
        << c.usable_width << "x" << c.usable_height;
  EXPECT_EQ(picture_rect(1920, 1080, PictureShape::kFourByThree), (Rect{240, 0, 1440, 1080}));
}

}  // namespace
}  // namespace vx::window
