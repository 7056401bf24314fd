#pragma once
// A picture in the sixteen colours of the text mode: one index into
// render::kPalette a pixel, rows top to bottom. The renderer's frames use
// those colours alone, so a frame becomes a picture without loss, and one
// picture is a quarter of the frame's bytes to compare and to encode.

#include <cstdint>
#include <span>
#include <vector>

#include "console/render/renderer.h"

namespace vx::exporter {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height palette indices
  friend bool operator==(const Picture&, const Picture&) = default;
};

using render::Rect;

// The RGBA pixels (R, G, B, A bytes, rows top to bottom) of a width x height
// image as a picture: each pixel becomes the palette colour nearest to it
// (the renderer's own pixels are palette colours exactly). Alpha is not
// looked at. `rgba` must hold width * height * 4 bytes
// (std::invalid_argument otherwise).
void picture_of(std::span<const std::uint8_t> rgba, int width, int height, Picture& out);
Picture picture_of(std::span<const std::uint8_t> rgba, int width, int height);

// The smallest rectangle that holds every pixel in which two pictures of the
// same size differ; empty when they are equal.
Rect changed_rect(const Picture& before, const Picture& after);

// Row `y` of the area `area` of `picture`, the picture shown `shown_width`
// pixels wide (at least its own width): each pixel repeated over the
// columns it covers there (console/picture_place.h, shown_edge), the
// columns of the area's blocks into `line`.
void shown_row(const Picture& picture, const Rect& area, int y, int shown_width, std::uint8_t* line);

}  // namespace vx::exporter
