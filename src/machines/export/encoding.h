#pragma once
// What the picture encoders share: where their bytes go, how they fail, and
// the two small interfaces behind which each system's encoders sit (giflib
// and libpng on Linux, the Windows build's own: machines/win32/).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/render/renderer.h"

namespace vx::exporter {

// Takes the bytes of a file as they are made; false when they cannot be
// written (the encoding then stops with an error).
using ByteSink = std::function<bool(std::string_view bytes)>;

// A picture could not be encoded or its bytes not written: one line.
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The blocks of an animated GIF in the sixteen text-mode colours, in the
// order they are written: begin, then for each frame begin_frame and its
// rows, then end. Each throws EncodeError when its bytes cannot be written.
// Dropped before end, it writes nothing more.
class GifStream {
 public:
  virtual ~GifStream() = default;
  // "GIF89a", a logical screen of width x height, the sixteen colours as
  // its global palette (colour resolution 8 bits, unsorted, background 0).
  virtual void begin(int width, int height) = 0;
  // A frame of `area` of the screen, without a palette of its own, not
  // interlaced: its graphic control block (drawn over the frame before it,
  // no transparent colour, on view for `delay_cs` hundredths of a second),
  // its image descriptor and the start of its LZW data (codes of 4 bits
  // and up).
  virtual void begin_frame(const render::Rect& area, int delay_cs) = 0;
  // The frame's next row: area.w palette indices, each below 16. After its
  // last row, the frame's data is ended.
  virtual void put_row(const std::uint8_t* row) = 0;
  // The trailer; every byte is out.
  virtual void end() = 0;
};

// The PNG file of width x height palette indices (rows top to bottom), four
// bits a pixel in the sixteen colours.
using PngWriter = std::function<std::string(std::span<const std::uint8_t> pixels, int width, int height)>;

// A system's encoders: a GIF stream whose bytes go to a sink, and a PNG.
struct Encoders {
  std::function<std::unique_ptr<GifStream>(ByteSink sink)> gif;
  PngWriter png;
};

}  // namespace vx::exporter
