// The PNG of the Linux build, through libpng's simplified writer.

#include <png.h>

#include "console/render/renderer.h"
#include "machines/export/library_encoders.h"

namespace vx::exporter {

// libpng gets a bare pointer, so pixels must hold width x height bytes, each an index below 16.
std::string libpng_png(std::span<const std::uint8_t> pixels, int width, int height) {
  std::uint8_t palette[16 * 3];
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i * 3] = static_cast<std::uint8_t>(render::kPalette[i] >> 16);
    palette[i * 3 + 1] = static_cast<std::uint8_t>(render::kPalette[i] >> 8);
    palette[i * 3 + 2] = static_cast<std::uint8_t>(render::kPalette[i]);
  }
  // The simplified API requires the structure to be zeroed before its fields are set.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Pixels are one-byte indices into a palette of R, G, B triples. With 16 entries libpng stores
  // four bits a pixel.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  png_alloc_size_t size = 0;
  // Asked first for the size, then written into that much room.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, palette) == 0 || size == 0) {
    const std::string why = image.message;
    png_image_free(&image);
    throw EncodeError("cannot make the PNG: " + why);
  }
  std::string bytes(size, '\0');
  // The row stride of 0 means rows are packed with no gap between them.
  if (png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, palette) == 0) {
    const std::string why = image.message;
    png_image_free(&image);
    throw EncodeError("cannot make the PNG: " + why);
  }
  // The second call sets size to the bytes actually written.
  bytes.resize(size);
  return bytes;
}

}  // namespace vx::exporter
