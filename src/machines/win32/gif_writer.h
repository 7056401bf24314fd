#pragma once
// The GIF stream of the Windows build (machines/export/encoding.h): the
// file's blocks and their LZW codes, written here in plain code.
//
// Why not giflib, as on Linux: the Windows program is cross-built and
// linked statically from Debian's packages alone, and Debian has no
// mingw-w64 build of giflib (nor of libpng); building giflib from source in
// our build would be a second build system to keep for a few hundred lines
// of LZW. The blocks and the codes are the ones giflib writes, byte for
// byte: the same greedy LZW over a table of 4096 codes, its code width
// raised at the same codes, the table cleared at the same code, the bytes
// in the same sub-blocks of 255. So the Windows program's GIF is the Linux
// program's, which the tests check against giflib on Linux.

#include <memory>

#include "machines/export/encoding.h"

namespace vx::win32 {

// A GIF stream whose bytes go to `sink`, a frame's worth at a time.
std::unique_ptr<exporter::GifStream> open_gif_writer(exporter::ByteSink sink);

}  // namespace vx::win32
