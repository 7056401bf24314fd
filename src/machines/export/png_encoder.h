#pragma once
// A picture in the text mode's colours as a PNG file, through libpng: four
// bits a pixel into the sixteen colours of the palette, each pixel drawn as
// a square of scale x scale.

#include <string>

#include "machines/export/encoding.h"
#include "machines/export/picture.h"

namespace vx::exporter {

// The bytes of the PNG file. EncodeError when libpng cannot make it.
std::string encode_png(const Picture& picture, int scale = 1);

}  // namespace vx::exporter
