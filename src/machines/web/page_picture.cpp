/*
 * Fits the picture's shape into the page's room and maps device rows back to picture rows, working
 * from the arguments alone.
 */
#include "machines/web/page_picture.h"

#include <algorithm>

#include "console/render/renderer.h"

namespace vx::web {

PictureSize page_picture_size(int room_width, int room_height, PictureShape shape, bool whole) {
  room_width = std::max(1, room_width);
  room_height = std::max(1, room_height);
  if (whole) {
    const PicturePlace place = place_picture(room_width, room_height, shape);
    if (place.rect.w <= room_width && place.rect.h <= room_height) return {place.rect.w, place.rect.h};
  }
  // As wide as the room, or as tall as it, whichever the shape allows.
  const PictureSize one = picture_size(1, shape);
  int width = room_width;
  int height = room_height;
  // Cross-multiplies to compare the two ratios, in 64 bits so the products can't overflow. Were
  // `one` 4 by 3, a room of 800 by 500 gives 2400 against 2000: the height stays 500 and the width
  // becomes 666.
  if (std::int64_t{room_width} * one.height <= std::int64_t{room_height} * one.width)
    height = static_cast<int>(std::int64_t{room_width} * one.height / one.width);
  else
    width = static_cast<int>(std::int64_t{room_height} * one.width / one.height);
  // The division rounds down and can reach 0 in a tiny room.
  return {std::max(1, width), std::max(1, height)};
}

std::vector<std::uint16_t> picture_rows(int rows) {
  std::vector<std::uint16_t> source(static_cast<std::size_t>(std::max(0, rows)));
  for (int at = 0; at < rows; ++at)
    source[static_cast<std::size_t>(at)] = static_cast<std::uint16_t>(source_pixel(at, render::kFrameHeight, rows));
  return source;
}

}  // namespace vx::web
