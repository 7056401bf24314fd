#pragma once
// A minimal PNG writer for RGBA frames: 8-bit RGBA, no filtering, the zlib
// stream made of stored (uncompressed) deflate blocks. No library needed; the
// files are big but exact, for tests and screenshots to compare.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx::render {

// The PNG file of a width x height image of R, G, B, A bytes, rows top to
// bottom. std::invalid_argument when a side is not positive or the pixels
// are not width * height * 4 bytes.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, int width, int height);

// encode_png written to a file; std::runtime_error when the file cannot be written.
void write_png(const std::string& path, std::span<const std::uint8_t> rgba, int width,
               int height);

// The checksums that the format uses, exposed for the tests.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

}  // namespace vx::render
