/*
 * Turns a run of equal-sized palette pictures into the frames of one GIF. The constructor checks
 * the sizes and begins the stream; each write then compares the new picture with the last one kept
 * and sends just the differing rectangle, scaled up row by row. Closing gives up the stream, after
 * which write throws and another close does nothing.
 */
#include "machines/export/gif_encoder.h"

#include <algorithm>
#include <string>

namespace vx::exporter {

GifEncoder::GifEncoder(int width, int height, PictureSize shown, std::unique_ptr<GifStream> stream)
    : stream_(std::move(stream)), width_(width), height_(height), shown_(shown) {
  if (width <= 0 || height <= 0 || shown.width < width || shown.height < height || shown.width > 0xFFFF ||
      shown.height > 0xFFFF)
    throw EncodeError("a GIF cannot be " + std::to_string(shown.width) + "x" + std::to_string(shown.height));
  stream_->begin(shown_.width, shown_.height);
  line_.resize(std::size_t(shown_.width));
}

void GifEncoder::put_frame(const Picture& picture, const Rect& area, std::int64_t delay_cs) {
  // The area's blocks: from the first pixel of its first to the last of its
  // last, across and down.
  const int x0 = shown_edge(area.x, width_, shown_.width);
  const int y0 = shown_edge(area.y, height_, shown_.height);
  const int w = shown_edge(area.x + area.w, width_, shown_.width) - x0;
  const int h = shown_edge(area.y + area.h, height_, shown_.height) - y0;
  stream_->begin_frame({x0, y0, w, h}, static_cast<int>(delay_cs));
  for (int y = area.y; y < area.y + area.h; ++y) {
    shown_row(picture, area, y, shown_.width, line_.data());
    // Block heights are differences of neighbouring edges, so over the area they add up to exactly
    // h, the row count given to begin_frame.
    const int rows = shown_edge(y + 1, height_, shown_.height) - shown_edge(y, height_, shown_.height);
    for (int copy = 0; copy < rows; ++copy) stream_->put_row(line_.data());
  }
  ++frames_;
}

void GifEncoder::write(const Picture& picture, std::int64_t delay_cs) {
  if (stream_ == nullptr) throw EncodeError("cannot write the GIF: it is closed");
  if (picture.width != width_ || picture.height != height_) throw EncodeError("cannot write the GIF: a picture of another size");
  delay_cs = std::max<std::int64_t>(delay_cs, 0);
  // The first frame must cover everything: last_ is still empty, and changed_rect would throw on
  // its size.
  Rect area{0, 0, width_, height_};
  if (frames_ > 0) area = changed_rect(last_, picture);
  // A frame that changes nothing still holds its delay: one pixel, as it was.
  if (area.empty()) area = {0, 0, 1, 1};
  put_frame(picture, area, std::min(delay_cs, kLongestDelayCs));
  last_ = picture;
  // A delay of 140000 becomes frames of 65535, 65535 and 8930.
  for (delay_cs -= kLongestDelayCs; delay_cs > 0; delay_cs -= kLongestDelayCs)
    put_frame(picture, {0, 0, 1, 1}, std::min(delay_cs, kLongestDelayCs));
}

void GifEncoder::close() {
  if (stream_ == nullptr) return;
  // Moved out first, so the encoder counts as closed even if end throws.
  const std::unique_ptr<GifStream> stream = std::move(stream_);
  stream->end();
}

}  // namespace vx::exporter
