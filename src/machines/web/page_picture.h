#pragma once
// The picture on the page, placed by the rule of every machine that shows
// it (console/picture_place.h): how large it is shown in the room the page
// leaves it, and which of its rows each row of device pixels shows. The
// page measures its room and copies rows; it decides neither. Pure, tested
// without a browser.

#include <cstdint>
#include <vector>

#include "console/picture_place.h"

namespace vx::web {

// The picture's size, in device pixels, in a room of room_width x
// room_height device pixels. With `whole` (a desktop) it is place_picture's
// whole scale of the shape, wherever one fits; otherwise (a touch screen,
// where the picture takes all the room the controls leave it, or a room
// too small for even scale 1) the largest picture of the shape in whole
// device pixels that fits: never larger than the room, never another shape
// by more than a pixel's rounding.
PictureSize page_picture_size(int room_width, int room_height, PictureShape shape, bool whole);

// The picture row that each of `rows` rows of device pixels shows, when the
// picture is shown that many device pixels tall: every picture row a band
// of whole device rows (source_pixel), none mixed with the next.
std::vector<std::uint16_t> picture_rows(int rows);

}  // namespace vx::web
