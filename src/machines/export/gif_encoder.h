#pragma once
// An animated GIF of pictures in the text mode's colours, written as it
// goes through a system's GIF stream (encoding.h): one global palette of
// the sixteen colours, and after the first frame only the rectangle in
// which each frame differs from the one before it, drawn over it. It plays
// once and rests on its last frame, as a replay rests on its last screen.

#include <cstdint>
#include <memory>
#include <vector>

#include "console/picture_place.h"
#include "machines/export/encoding.h"
#include "machines/export/picture.h"
#include "machines/export/timeline.h"

namespace vx::exporter {

class GifEncoder final : public FrameWriter {
 public:
  // The longest delay one frame can hold; a longer one is carried on by
  // frames that change nothing.
  static constexpr std::int64_t kLongestDelayCs = 65535;

  // A GIF of pictures of width x height, shown at `shown` (at least that
  // size), each pixel a solid block of whole pixels (console/picture_place.h),
  // written through `stream`. EncodeError when it cannot be begun.
  GifEncoder(int width, int height, PictureSize shown, std::unique_ptr<GifStream> stream);
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // The next frame, on view for `delay_cs` hundredths of a second.
  // EncodeError when it cannot be written.
  void write(const Picture& picture, std::int64_t delay_cs) override;

  // Ends the file. EncodeError when it cannot be written.
  void close();

  // Frames written so far.
  int frames() const { return frames_; }

 private:
  void put_frame(const Picture& picture, const Rect& area, std::int64_t delay_cs);

  std::unique_ptr<GifStream> stream_;  // null once closed
  int width_;
  int height_;
  PictureSize shown_;
  Picture last_;  // the picture the frames so far make
  std::vector<std::uint8_t> line_;
  int frames_ = 0;
};

}  // namespace vx::exporter
