#pragma once
// The PNG writer of the Windows build (machines/export/encoding.h), over
// zlib, which Debian builds for mingw-w64 (there is no libpng there: see
// gif_writer.h). It writes the chunks that libpng's simplified writer
// writes for the Linux build, in its order and sizes (IHDR, sRGB, PLTE,
// IDAT of 8192 bytes each, IEND), the pixels unfiltered and deflated at
// zlib's default level as libpng deflates them, so that with the same zlib
// the bytes are the Linux program's. Pure, tested against libpng on Linux.

#include <cstdint>
#include <span>
#include <string>

namespace vx::win32 {

// The PNG of width x height palette indices, each below 16 (EncodeError
// otherwise, or when zlib fails), four bits a pixel in the sixteen colours.
std::string png_of_indices(std::span<const std::uint8_t> pixels, int width, int height);

}  // namespace vx::win32
