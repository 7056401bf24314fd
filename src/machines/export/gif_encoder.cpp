#include "machines/export/gif_encoder.h"

#include <algorithm>
#include <string>

#include <gif_lib.h>

#include "console/render/renderer.h"

namespace vx::exporter {

GifEncoder::GifEncoder(int width, int height, PictureSize shown, ByteSink sink)
    : width_(width), height_(height), shown_(shown), sink_(std::move(sink)) {
  if (width <= 0 || height <= 0 || shown.width < width || shown.height < height || shown.width > 0xFFFF ||
      shown.height > 0xFFFF)
    throw EncodeError("a GIF cannot be " + std::to_string(shown.width) + "x" + std::to_string(shown.height));
  int code = 0;
  gif_ = EGifOpen(this, &GifEncoder::output, &code);
  if (gif_ == nullptr) fail("begin", code);
  try {
    begin();
  } catch (...) {
    discard();
    throw;
  }
}

void GifEncoder::begin() {
  // Delays are a GIF89a extension.
  EGifSetGifVersion(gif_, true);
  GifColorType colours[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb = render::kPalette[i];
    colours[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                  static_cast<GifByteType>(rgb)};
  }
  ColorMapObject* palette = GifMakeMapObject(16, colours);
  if (palette == nullptr) fail("begin", E_GIF_ERR_NOT_ENOUGH_MEM);
  const int put = EGifPutScreenDesc(gif_, shown_.width, shown_.height, 8, 0, palette);
  GifFreeMapObject(palette);
  if (put == GIF_ERROR) fail("begin", gif_->Error);
  line_.resize(std::size_t(shown_.width));
}

GifEncoder::~GifEncoder() { discard(); }

void GifEncoder::discard() {
  if (gif_ == nullptr) return;
  int code = 0;
  // Nothing more goes out: the file was not finished and is not used.
  sink_ = [](std::string_view) { return false; };
  EGifCloseFile(gif_, &code);
  gif_ = nullptr;
}

int GifEncoder::output(GifFileType* gif, const unsigned char* bytes, int length) {
  auto* self = static_cast<GifEncoder*>(gif->UserData);
  if (length <= 0) return 0;
  return self->sink_(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length))) ? length : 0;
}

void GifEncoder::fail(const char* what, int code) {
  const char* why = GifErrorString(code);
  throw EncodeError(std::string("cannot ") + what + " the GIF: " + (why != nullptr ? why : "unknown error"));
}

void GifEncoder::put_frame(const Picture& picture, const Rect& area, std::int64_t delay_cs) {
  GraphicsControlBlock control{};
  // Each frame is drawn over the one before it.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delay_cs);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t size = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) == GIF_ERROR)
    fail("write", gif_->Error);
  // The area's blocks: from the first pixel of its first to the last of its
  // last, across and down.
  const int x0 = shown_edge(area.x, width_, shown_.width);
  const int y0 = shown_edge(area.y, height_, shown_.height);
  const int w = shown_edge(area.x + area.w, width_, shown_.width) - x0;
  const int h = shown_edge(area.y + area.h, height_, shown_.height) - y0;
  if (EGifPutImageDesc(gif_, x0, y0, w, h, false, nullptr) == GIF_ERROR) fail("write", gif_->Error);
  for (int y = area.y; y < area.y + area.h; ++y) {
    shown_row(picture, area, y, shown_.width, line_.data());
    const int rows = shown_edge(y + 1, height_, shown_.height) - shown_edge(y, height_, shown_.height);
    for (int copy = 0; copy < rows; ++copy)
      if (EGifPutLine(gif_, line_.data(), w) == GIF_ERROR) fail("write", gif_->Error);
  }
  ++frames_;
}

void GifEncoder::write(const Picture& picture, std::int64_t delay_cs) {
  if (gif_ == nullptr) throw EncodeError("cannot write the GIF: it is closed");
  if (picture.width != width_ || picture.height != height_) throw EncodeError("cannot write the GIF: a picture of another size");
  delay_cs = std::max<std::int64_t>(delay_cs, 0);
  Rect area{0, 0, width_, height_};
  if (frames_ > 0) area = changed_rect(last_, picture);
  // A frame that changes nothing still holds its delay: one pixel, as it was.
  if (area.empty()) area = {0, 0, 1, 1};
  put_frame(picture, area, std::min(delay_cs, kLongestDelayCs));
  last_ = picture;
  for (delay_cs -= kLongestDelayCs; delay_cs > 0; delay_cs -= kLongestDelayCs)
    put_frame(picture, {0, 0, 1, 1}, std::min(delay_cs, kLongestDelayCs));
}

void GifEncoder::close() {
  if (gif_ == nullptr) return;
  int code = 0;
  const int closed = EGifCloseFile(gif_, &code);
  gif_ = nullptr;
  if (closed == GIF_ERROR) fail("finish", code);
}

}  // namespace vx::exporter
