/*
 * Fits the picture to a window through the shared placement functions.
 */
#include "console/window/window_layout.h"

namespace vx::window {

// The vx:: prefix keeps this from calling itself.
int picture_scale(int width, int height, PictureShape shape) { return vx::picture_scale(width, height, shape); }

Rect picture_rect(int width, int height, PictureShape shape) { return place_picture(width, height, shape).rect; }

int opening_scale(int usable_width, int usable_height, PictureShape shape) {
  // 1456x848 leaves 1440x800, exactly scale 2 with square pixels.
  return vx::picture_scale(usable_width - kDecorationWidth, usable_height - kDecorationHeight, shape);
}

}  // namespace vx::window
