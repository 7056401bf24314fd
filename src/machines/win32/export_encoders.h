#pragma once
// The Windows build's encoders of --export and of F12's picture: its own
// GIF stream and PNG writer (gif_writer.h tells why not giflib and libpng).

#include "machines/export/encoding.h"
#include "machines/win32/gif_writer.h"
#include "machines/win32/png_writer.h"

namespace vx::win32 {

inline exporter::Encoders export_encoders() { return {open_gif_writer, png_of_indices}; }

}  // namespace vx::win32
