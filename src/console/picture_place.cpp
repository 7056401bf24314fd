/*
 * Works out the picture's size, its largest whole scale and its centred place in a room, and maps
 * between picture and room pixels along one axis, all in integers.
 */
#include "console/picture_place.h"

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

constexpr int kWidth = render::kFrameWidth;
constexpr int kHeight = render::kFrameHeight;
// Three quarters of the picture's width: its height at 4:3.
constexpr int kFourByThreeHeight = kWidth * 3 / 4;
static_assert(kWidth * 3 % 4 == 0 && kFourByThreeHeight >= kHeight);

}  // namespace

bool picture_shape_named(std::string_view name, PictureShape& out) {
  if (name == "1:1") {
    out = PictureShape::kSquarePixels;
    return true;
  }
  if (name == "4:3") {
    out = PictureShape::kFourByThree;
    return true;
  }
  return false;
}

std::string picture_shape_name(PictureShape shape) { return shape == PictureShape::kFourByThree ? "4:3" : "1:1"; }

PictureSize picture_size(int scale, PictureShape shape) {
  return {kWidth * scale, (shape == PictureShape::kFourByThree ? kFourByThreeHeight : kHeight) * scale};
}

int picture_scale(int room_width, int room_height, PictureShape shape) {
  const PictureSize one = picture_size(1, shape);
  // The division gives 0 when the room is smaller than the picture, so the scale is held at 1.
  return std::max(1, std::min(room_width / one.width, room_height / one.height));
}

PicturePlace place_picture(int room_width, int room_height, PictureShape shape) {
  const int scale = picture_scale(room_width, room_height, shape);
  // A 1000x500 room at 4:3 gets scale 1 and y = (500 - 540) / 2 = -20.
  const PictureSize size = picture_size(scale, shape);
  // Halving rounds toward zero; a picture larger than the room is cut
  // evenly at both edges.
  return {{(room_width - size.width) / 2, (room_height - size.height) / 2, size.width, size.height}, scale};
}

int shown_edge(int i, int source, int shown) {
  const std::int64_t product = std::int64_t{i} * shown;
  // Adding source - 1 rounds up: with 400 rows shown as 540, row 1 begins at 1.35, so at 2.
  return static_cast<int>((product + source - 1) / source);
}

int source_pixel(int at, int source, int shown) {
  // Rounding down matches shown_edge: there, room row 2 gives 800 / 540, picture row 1.
  return static_cast<int>(std::int64_t{at} * source / shown);
}

}  // namespace vx
