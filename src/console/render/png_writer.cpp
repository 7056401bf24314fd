/*
 * Turns a block of RGBA bytes into a complete PNG in memory and, through write_png, into a file.
 * encode_png checks the size, copies the rows behind their filter bytes into one buffer, wraps
 * that in a zlib stream and frames the result as chunks. The helpers append to the end of a
 * growing vector, so the order of the calls is the order of the bytes. Nothing is kept between
 * calls.
 */
#include "console/render/png_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace vx::render {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // The lowest bit leaves first, and when it is 1 the polynomial is folded in. Entry 128 shifts
    // down to 1 in seven steps, and the eighth makes it 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

constexpr std::size_t kStoredBlockMax = 65535;  // a stored block's LEN is 16 bits

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_u16le(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Length, type, data and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
  put_u32be(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The span is made only after both inserts, since a growing vector would leave an earlier one
  // dangling. Starting at type_at leaves the length out of the CRC.
  put_u32be(out, crc32(std::span<const std::uint8_t>(out).subspan(type_at)));
}

// A zlib stream that stores `raw` in deflate blocks of at most 65535 bytes.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> z;
  // Five header bytes for each full block; the 16 cover the two zlib bytes, a last partial block's
  // header and the Adler sum.
  z.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
  z.push_back(0x78);  // deflate, 32 KiB window
  z.push_back(0x01);  // no preset dictionary, fastest; 0x7801 is a multiple of 31
  std::size_t at = 0;
  // The body runs once even for empty input, because the stream needs a final block. 70000 bytes
  // become a block of 65535 and a last one of 4465.
  do {
    const std::size_t len = std::min(kStoredBlockMax, raw.size() - at);
    const bool last = at + len == raw.size();
    z.push_back(last ? 0x01 : 0x00);  // BFINAL, BTYPE 00 (stored)
    put_u16le(z, len);
    // The complement of the length, which a decoder checks: 4465 is 0x1171, so this is 0xEE8E.
    put_u16le(z, ~len & 0xFFFF);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  } while (at < raw.size());
  put_u32be(z, adler32(raw));
  return z;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kMod = 65521;
  constexpr std::size_t kRun = 5552;  // the longest run whose sums fit 32 bits
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kRun) {
    const std::size_t end = std::min(bytes.size(), at + kRun);
    for (std::size_t i = at; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    // The run limit holds only if both sums start each run below 65521.
    a %= kMod;
    b %= kMod;
  }
  return b << 16 | a;
}

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0) {
    throw std::invalid_argument("encode_png: width and height must be positive");
  }
  const std::size_t row_bytes = std::size_t(width) * 4;
  // Dividing the buffer's size avoids a product of the sides that could overflow. With width 2 and
  // height 2, 17 bytes pass the quotient but leave a remainder of 1.
  if (rgba.size() / row_bytes != std::size_t(height) || rgba.size() % row_bytes != 0) {
    throw std::invalid_argument("encode_png: need width * height * 4 bytes of pixels");
  }
  // Every row starts with its filter type, 0 (none).
  std::vector<std::uint8_t> raw;
  raw.reserve(std::size_t(height) * (row_bytes + 1));
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    raw.push_back(0);
    const auto row = rgba.subspan(y * row_bytes, row_bytes);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  const std::vector<std::uint8_t> idat = zlib_stored(raw);
  // PNG limits a chunk's length to 31 bits, and put_chunk narrows the size without checking it.
  if (idat.size() > 0x7FFFFFFFu) throw std::invalid_argument("encode_png: image too big");

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put_u32be(ihdr, static_cast<std::uint32_t>(width));
  put_u32be(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", idat);
  put_chunk(png, "IEND", {});
  return png;
}

void write_png(const std::string& path, std::span<const std::uint8_t> rgba, int width,
               int height) {
  // Encoding comes first, so that a bad size throws before an existing file is truncated.
  const std::vector<std::uint8_t> png = encode_png(rgba, width, height);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes what is still buffered, so the test below also sees a late write error; a
  // failed open shows there too.
  file.close();
  if (!file) throw std::runtime_error("write_png: cannot write " + path);
}

}  // namespace vx::render
