/*
 * Turns an RGBA frame into a palette PNG held in a string. Pixels become indices into
 * render::kPalette, zlib deflates the rows together, and chunk() wraps the parts in the order PNG
 * requires, palette before data. A wrong frame size or a failed compression gives an empty string.
 */
#include "machines/win32/screen_png.h"

#include <zlib.h>

#include <vector>

#include "console/render/renderer.h"


namespace vx::win32 {

namespace {

// PNG integers are big-endian, so the top byte goes first: 720 becomes 00 00 02 D0.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// The length counts the data alone, but the CRC also covers the four type letters.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

}  // namespace

std::string frame_png(std::span<const std::uint8_t> rgba) {
  constexpr int w = render::kFrameWidth;
  constexpr int h = render::kFrameHeight;
  if (rgba.size() != render::kFrameBytes) return "";
  // Each row: filter type 0, then one palette index a pixel.
  std::vector<Bytef> raw(static_cast<std::size_t>(h) * (w + 1));
  for (int y = 0; y < h; ++y) {
    Bytef* row = raw.data() + static_cast<std::size_t>(y) * (w + 1);
    row[0] = 0;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      // Packed as 0xRRGGBB to match the palette entries; the alpha byte p[3] is ignored.
      const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
      Bytef index = 0;
      for (std::size_t i = 0; i < render::kPalette.size(); ++i)
        if (render::kPalette[i] == rgb) index = static_cast<Bytef>(i);
      row[1 + x] = index;
    }
  }
  // Room for the worst case; compress2 then overwrites packed_size with the real length, to which
  // the string is cut.
  uLongf packed_size = ::compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (::compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  9) != Z_OK)
    return "";
  packed.resize(packed_size);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, w);
  put32(header, h);
  // The explicit length keeps the zero bytes, where a C string would end.
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, a palette, deflate, no interlace
  chunk(out, "IHDR", header);
  std::string palette;
  for (const std::uint32_t rgb : render::kPalette) {
    palette.push_back(static_cast<char>(rgb >> 16 & 0xFF));
    palette.push_back(static_cast<char>(rgb >> 8 & 0xFF));
    palette.push_back(static_cast<char>(rgb & 0xFF));
  }
  chunk(out, "PLTE", palette);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace vx::win32
