#pragma once
// Where the 720x400 picture of the text screen goes in a window: scaled by
// a whole number, with square nearest-neighbour pixels, centred on black.
// Pure, tested without a display.

namespace vx::window {

inline constexpr int kPictureWidth = 720;
inline constexpr int kPictureHeight = 400;

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest whole scale at which the picture fits in width x height; 1
// when not even the picture's own size fits (it is then cut at the edges).
int picture_scale(int width, int height);

// The picture's place in an output of width x height pixels: the largest
// whole scale, centred (an odd pixel left over goes right and below).
Rect picture_rect(int width, int height);

// The scale a new window opens at on a display whose usable area (the
// screen less panels and docks) is usable_width x usable_height: the
// largest whole multiple that still fits once the window manager has added
// its frame and title bar.
int opening_scale(int usable_width, int usable_height);

// Room left for the window manager's frame and title bar.
inline constexpr int kFrameAllowanceWidth = 16;
inline constexpr int kFrameAllowanceHeight = 48;

}  // namespace vx::window
