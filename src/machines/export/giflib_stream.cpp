// The GIF stream of the Linux build, through giflib.

#include <gif_lib.h>

#include <string>
#include <vector>

#include "console/render/renderer.h"
#include "machines/export/library_encoders.h"

namespace vx::exporter {

namespace {

// A non-null gif_ means the file is still open: end clears it after a finished file, and the
// destructor discards whatever end never reached.
class GiflibStream final : public GifStream {
 public:
  explicit GiflibStream(ByteSink sink) : sink_(std::move(sink)) {
    int code = 0;
    // giflib keeps this pointer as UserData for output, so the object must stay at one address;
    // copying is deleted above all for that reason.
    gif_ = EGifOpen(this, &GiflibStream::output, &code);
    if (gif_ == nullptr) fail("begin", code);
  }
  ~GiflibStream() override { discard(); }
  GiflibStream(const GiflibStream&) = delete;
  GiflibStream& operator=(const GiflibStream&) = delete;

  void begin(int width, int height) override {
    // Delays are a GIF89a extension.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i) {
      // Each cast keeps the low eight bits, so 0xAA5500 splits into 0xAA, 0x55 and 0x00.
      const std::uint32_t rgb = render::kPalette[i];
      colours[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                    static_cast<GifByteType>(rgb)};
    }
    ColorMapObject* palette = GifMakeMapObject(16, colours);
    if (palette == nullptr) fail("begin", E_GIF_ERR_NOT_ENOUGH_MEM);
    // giflib makes its own copy of the palette, so ours is freed before the result is checked and
    // a throw leaks nothing.
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, palette);
    GifFreeMapObject(palette);
    if (put == GIF_ERROR) fail("begin", gif_->Error);
  }

  void begin_frame(const render::Rect& area, int delay_cs) override {
    GraphicsControlBlock control{};
    // Each frame is drawn over the one before it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    // The delay is packed into two bytes, so it must not exceed 65535; GifEncoder splits longer
    // ones. The extension has to precede the image descriptor, because it applies to the image
    // that follows.
    const std::size_t size = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) == GIF_ERROR)
      fail("write", gif_->Error);
    if (EGifPutImageDesc(gif_, area.x, area.y, area.w, area.h, false, nullptr) == GIF_ERROR)
      fail("write", gif_->Error);
    // put_row has no length argument and relies on this width, so begin_frame must come first.
    width_ = area.w;
  }

  void put_row(const std::uint8_t* row) override {
    line_.assign(row, row + width_);
    if (EGifPutLine(gif_, line_.data(), width_) == GIF_ERROR) fail("write", gif_->Error);
  }

  void end() override {
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code);
    // Cleared before the result is checked, so the destructor cannot close the same handle again
    // when fail throws.
    gif_ = nullptr;
    if (closed == GIF_ERROR) fail("finish", code);
  }

 private:
  // Frees the encoder without writing anything more: the file was not
  // finished and is not used.
  void discard() {
    if (gif_ == nullptr) return;
    int code = 0;
    // Closing is how giflib frees its memory, but it also writes a trailer; a sink that refuses
    // everything keeps that byte out of the output.
    sink_ = [](std::string_view) { return false; };
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
  }

  static int output(GifFileType* gif, const unsigned char* bytes, int length) {
    auto* self = static_cast<GiflibStream*>(gif->UserData);
    if (length <= 0) return 0;
    // giflib expects the full count back, so 0 reports a failed write.
    return self->sink_(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length))) ? length : 0;
  }

  [[noreturn]] static void fail(const char* what, int code) {
    // Null for a code giflib does not know.
    const char* why = GifErrorString(code);
    throw EncodeError(std::string("cannot ") + what + " the GIF: " + (why != nullptr ? why : "unknown error"));
  }

  GifFileType* gif_ = nullptr;
  ByteSink sink_;
  int width_ = 0;
  std::vector<GifPixelType> line_;  // giflib takes a row it may write to
};

}  // namespace

std::unique_ptr<GifStream> open_giflib_stream(ByteSink sink) { return std::make_unique<GiflibStream>(std::move(sink)); }

}  // namespace vx::exporter
