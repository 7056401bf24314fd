#include "console/window/window_layout.h"

#include <algorithm>

namespace vx::window {

int picture_scale(int width, int height) {
  return std::max(1, std::min(width / kPictureWidth, height / kPictureHeight));
}

Rect picture_rect(int width, int height) {
  const int scale = picture_scale(width, height);
  const int w = kPictureWidth * scale;
  const int h = kPictureHeight * scale;
  // Halving rounds toward zero; a picture wider than the output is cut
  // evenly at both edges.
  return {(width - w) / 2, (height - h) / 2, w, h};
}

int opening_scale(int usable_width, int usable_height) {
  return picture_scale(usable_width - kDecorationWidth, usable_height - kDecorationHeight);
}

}  // namespace vx::window
