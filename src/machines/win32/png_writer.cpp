/*
 * Turns a picture of palette indices into a complete PNG in memory. The pixels are checked and
 * packed two to a byte, deflated in one go, then wrapped in chunks behind the signature and the
 * header. Each failure leaves as an EncodeError, so a caller never receives a partial picture.
 */
#include "machines/win32/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "console/render/renderer.h"
#include "machines/export/encoding.h"

namespace vx::win32 {

namespace {

// libpng's IDAT chunks hold this much each, the last one the rest.
constexpr std::size_t kIdatSize = 8192;

// Most significant byte first, as PNG wants: 640 becomes 00 00 02 80.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

void chunk(std::string& out, const char* type, std::string_view data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the body starts after the
  // length is written.
  const std::size_t body = out.size();
  out.append(type, 4);
  out.append(data);
  put32(out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(out.data() + body),
                                                static_cast<uInt>(out.size() - body))));
}

[[noreturn]] void fail(const std::string& why) { throw exporter::EncodeError("cannot make the PNG: " + why); }

// The rows as a PNG holds them before deflating: a filter byte (0, none)
// and two pixels a byte, the first in the high bits.
std::vector<Bytef> packed_rows(std::span<const std::uint8_t> pixels, int width, int height) {
  // An odd width is rounded up to a whole byte: 5 pixels take 1 + 3 = 4 bytes, the last low half
  // staying 0.
  const std::size_t row_bytes = 1 + (std::size_t(width) + 1) / 2;
  std::vector<Bytef> raw(row_bytes * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels.data() + std::size_t(y) * std::size_t(width);
    Bytef* row = raw.data() + std::size_t(y) * row_bytes + 1;
    for (int x = 0; x < width; ++x) {
      // Checked before the shift, because a larger index would spill into the neighbouring pixel's
      // bits.
      if (in[x] >= render::kPalette.size()) fail("a pixel not of the sixteen colours");
      // Pixels 3 and 10 make the byte 0x3A.
      row[x / 2] = static_cast<Bytef>(row[x / 2] | in[x] << (x % 2 == 0 ? 4 : 0));
    }
  }
  return raw;
}

std::string deflated(std::vector<Bytef>& raw) {
  z_stream z{};
  if (::deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) fail("zlib cannot start");
  // deflateBound gives the most the result can take, so a single call with Z_FINISH is enough and
  // no output loop is needed.
  std::string out(::deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = ::deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  ::deflateEnd(&z);
  // Tested only after deflateEnd, so that zlib's memory is released before the exception leaves.
  if (done != Z_STREAM_END) fail("zlib cannot deflate the pixels");
  return out;
}

}  // namespace

std::string png_of_indices(std::span<const std::uint8_t> pixels, int width, int height) {
  // The packing indexes the pixels by width and height without further checks, so the span must
  // match them exactly; the signs are tested before the casts to unsigned.
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
    fail("the pixels are not " + std::to_string(width) + "x" + std::to_string(height));
  std::vector<Bytef> raw = packed_rows(pixels, width, height);
  const std::string data = deflated(raw);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // The length is given because the literal holds zero bytes, at which a plain conversion would
  // stop.
  header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits, a palette, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  chunk(out, "sRGB", std::string(1, '\0'));  // the sRGB colours, perceptual
  std::string palette;
  for (const std::uint32_t rgb : render::kPalette) {
    palette.push_back(static_cast<char>(rgb >> 16 & 0xFF));
    palette.push_back(static_cast<char>(rgb >> 8 & 0xFF));
    palette.push_back(static_cast<char>(rgb & 0xFF));
  }
  chunk(out, "PLTE", palette);
  // 20000 bytes of data make chunks of 8192, 8192 and 3616, substr cutting the last one short.
  for (std::size_t at = 0; at < data.size(); at += kIdatSize)
    chunk(out, "IDAT", std::string_view(data).substr(at, kIdatSize));
  chunk(out, "IEND", "");
  return out;
}

}  // namespace vx::win32
