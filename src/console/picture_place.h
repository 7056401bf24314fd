#pragma once
// Where the 720x400 picture of the text screen goes in a room of pixels (a
// window, a full screen, a canvas on a page), and how it is scaled there:
// the one rule of every machine that shows the picture, and of the export.
// Pure, tested without a display.
//
// The picture is shown in one of two shapes. With square pixels (the
// default) it is 720x400 times a whole number. At 4:3, the shape of the
// screen that text mode was made for, it is as wide and three quarters of
// that tall, 720x540 times a whole number: each picture pixel then stands
// 1.35 times as tall as it is wide, as a CRT showed it.
//
// Never blurred: each picture pixel becomes a solid block of whole room
// pixels, and no two colours are ever mixed. Across, every pixel takes the
// whole scale. Down, at 4:3, the 1.35 x scale room rows of each picture
// row are rounded down or up (nearest rows), the taller rows spread evenly
// down the picture (shown_edge): at scale 2 a row is 2 or 3 room rows tall,
// never a blend of two. Whole-number scales on both axes cannot make 4:3
// (it would take 20 by 27), and a smooth stretch would smear every glyph's
// edge across a row; rows of two heights keep the cells as crisp as square
// pixels do, at the cost of a glyph row a room pixel taller here and there.

#include <string>
#include <string_view>

#include "console/render/renderer.h"

namespace vx {

enum class PictureShape { kSquarePixels, kFourByThree };

// "1:1" or "4:3", the names the command line and the page use; false for
// any other name.
bool picture_shape_named(std::string_view name, PictureShape& out);
std::string picture_shape_name(PictureShape shape);

// The picture's size in pixels at a whole `scale` (1 or more): 720 x 400
// times it with square pixels, 720 x 540 times it at 4:3.
struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize picture_size(int scale, PictureShape shape);

struct PicturePlace {
  // Where the picture goes in the room: x and y from the room's top left
  // corner, w and h its size there (picture_size at `scale`). Negative x
  // or y when not even scale 1 fits: the picture is then cut evenly at
  // both edges.
  render::Rect rect;
  // The whole number of room columns each picture column takes (rect.w /
  // 720). Each picture row takes rect.h / 400 room rows, a whole number
  // with square pixels, rounded down or up at 4:3 (shown_edge).
  int scale = 1;
  friend bool operator==(const PicturePlace&, const PicturePlace&) = default;
};

// The largest whole scale at which the picture, in `shape`, fits in a room
// of room_width x room_height pixels; 1 when not even the smallest fits.
int picture_scale(int room_width, int room_height, PictureShape shape);

// The picture in `shape` at that scale, centred in the room (an odd pixel
// left over goes right and below).
PicturePlace place_picture(int room_width, int room_height, PictureShape shape);

// Along one axis, a picture `source` pixels long shown `shown` pixels long
// (shown >= source): where picture pixel `i` (0 to source) begins, counted
// from the picture's edge. Pixel i covers [shown_edge(i), shown_edge(i + 1)),
// never empty: the nearest-pixel mapping, ceil(i x shown / source).
int shown_edge(int i, int source, int shown);
// The picture pixel that shows at pixel `at` (0 to shown - 1) of that axis:
// floor(at x source / shown), the inverse of shown_edge.
int source_pixel(int at, int source, int shown);

}  // namespace vx
