#pragma once
// Where the 720x400 picture of the text screen goes in a window: scaled by
// a whole number with square pixels (or at 4:3, console/picture_place.h),
// nearest-neighbour, centred on black. Pure, tested without a display.

#include "console/picture_place.h"
#include "console/render/renderer.h"

namespace vx::window {

inline constexpr int kPictureWidth = render::kFrameWidth;
inline constexpr int kPictureHeight = render::kFrameHeight;

using render::Rect;

// The largest whole scale at which the picture fits in width x height; 1
// when not even the picture's own size fits (it is then cut at the edges).
int picture_scale(int width, int height, PictureShape shape = PictureShape::kSquarePixels);

// The picture's place in an output of width x height pixels: the largest
// whole scale, centred (an odd pixel left over goes right and below).
Rect picture_rect(int width, int height, PictureShape shape = PictureShape::kSquarePixels);

// The scale a new window opens at on a display whose usable area (the
// screen less panels and docks) is usable_width x usable_height: the
// largest whole multiple that still fits once the window manager has added
// its decorations (the border and the title bar).
int opening_scale(int usable_width, int usable_height, PictureShape shape = PictureShape::kSquarePixels);

// Room left for the window manager's decorations.
inline constexpr int kDecorationWidth = 16;
inline constexpr int kDecorationHeight = 48;

}  // namespace vx::window
