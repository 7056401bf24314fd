#pragma once
// The encoders of the Linux build: giflib's GIF and libpng's PNG
// (encoding.h's interfaces).

#include <memory>

#include "machines/export/encoding.h"

namespace vx::exporter {

// A GIF stream through giflib's encoder, its bytes to `sink`. EncodeError
// when giflib cannot begin one.
std::unique_ptr<GifStream> open_giflib_stream(ByteSink sink);

// The PNG of the pixels through libpng's simplified writer.
std::string libpng_png(std::span<const std::uint8_t> pixels, int width, int height);

inline Encoders library_encoders() { return {open_giflib_stream, libpng_png}; }

}  // namespace vx::exporter
