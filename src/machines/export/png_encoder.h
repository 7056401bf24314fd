#pragma once
// A picture in the text mode's colours as a PNG file, through a system's
// PNG writer (encoding.h): four bits a pixel into the sixteen colours of
// the palette, the picture shown at a size of its own or larger, each
// pixel a solid block of whole pixels (console/picture_place.h).

#include <string>

#include "console/picture_place.h"
#include "machines/export/encoding.h"
#include "machines/export/picture.h"

namespace vx::exporter {

// The bytes of the PNG file of `picture` shown at `shown` (its own size
// when that is empty), made by `write`. EncodeError when it cannot be
// made, or `shown` is smaller than the picture.
std::string encode_png(const Picture& picture, const PngWriter& write, PictureSize shown = {});

}  // namespace vx::exporter
