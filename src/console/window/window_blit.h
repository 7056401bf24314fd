#pragma once
// Getting the 720x400 RGBA frame into the window's own pixels: which parts
// of it changed since the frame before, and each of those copied at the
// picture's place, every pixel a solid block of whole window pixels
// (nearest neighbour, never smoothed: console/picture_place.h).
// Drawing only what changed keeps a falling piece to a few small copies.
// Pure, tested without a display.

#include <cstdint>
#include <span>
#include <vector>

#include "console/window/window_layout.h"

namespace vx::window {

// 32-bit pixels of a window: where red, green and blue sit, and the bits
// that must be set (an alpha channel, if there is one).
struct PixelFormat {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t opaque = 0;
};

struct Target {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels from one row to the next
  PixelFormat format;
};

// The areas of the frame, in frame pixels, where `after` differs from
// `before`: for each text row (16 pixel rows) with a difference, one area
// from the first to the last differing cell column. Both hold 720x400 RGBA.
std::vector<Rect> changed_areas(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

// Where `area` of the frame lands in the target when the whole picture is
// at `place` (as picture_rect gives it), cut to the target's bounds.
Rect target_area(const Rect& area, const Rect& place, int width, int height);

// Copies `area` of the 720x400 RGBA `frame` into the target, the picture
// being at `place`; what falls outside the target is left out.
void blit_scaled(std::span<const std::uint8_t> frame, const Rect& area, const Rect& place, const Target& target);

}  // namespace vx::window
