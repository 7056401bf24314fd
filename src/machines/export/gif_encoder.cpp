#include "machines/export/gif_encoder.h"

#include <algorithm>
#include <string>

#include <gif_lib.h>

#include "console/render/renderer.h"

namespace vx::exporter {

GifEncoder::GifEncoder(int width, int height, int scale, ByteSink sink)
    : width_(width), height_(height), scale_(scale), sink_(std::move(sink)) {
  if (width <= 0 || height <= 0 || scale <= 0 || width * scale > 0xFFFF || height * scale > 0xFFFF)
    throw EncodeError("a GIF cannot be " + std::to_string(width * scale) + "x" + std::to_string(height * scale));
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
  const int put = EGifPutScreenDesc(gif_, width_ * scale_, height_ * scale_, 8, 0, palette);
  GifFreeMapObject(palette);
  if (put == GIF_ERROR) fail("begin", gif_->Error);
  line_.resize(std::size_t(width_) * std::size_t(scale_));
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
  const int w = area.w * scale_;
  if (EGifPutImageDesc(gif_, area.x * scale_, area.y * scale_, w, area.h * scale_, false, nullptr) == GIF_ERROR)
    fail("write", gif_->Error);
  for (int y = area.y; y < area.y + area.h; ++y) {
    scaled_row(picture, area, y, scale_, line_.data());
    for (int copy = 0; copy < scale_; ++copy)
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
