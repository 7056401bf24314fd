/*
 * Checks the sizes, fills a buffer of one byte per pixel at the shown size, row by row, and
 * returns what the writer makes of it.
 */
#include "machines/export/png_encoder.h"

#include <vector>

namespace vx::exporter {

std::string encode_png(const Picture& picture, const PngWriter& write, PictureSize shown) {
  if (picture.width <= 0 || picture.height <= 0) throw EncodeError("cannot make a PNG of no pixels");
  if (shown == PictureSize{}) shown = {picture.width, picture.height};
  if (shown.width < picture.width || shown.height < picture.height)
    throw EncodeError("cannot make a PNG smaller than its picture");
  const int width = shown.width;
  const int height = shown.height;
  // Each side is widened before the product, which in int would overflow at 65536 by 65536.
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height));
  const Rect whole{0, 0, picture.width, picture.height};
  for (int y = 0; y < height; ++y)
    shown_row(picture, whole, source_pixel(y, picture.height, height), width,
              pixels.data() + std::size_t(y) * std::size_t(width));
  return write(pixels, width, height);
}

}  // namespace vx::exporter
