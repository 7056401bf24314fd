#include "machines/win32/gif_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/render/renderer.h"

namespace vx::win32 {

namespace {

// Sixteen colours: codes of the pixels 0 to 15, then the clear code and the
// end code, then the table's own from 18 on, 5 bits wide at first.
constexpr int kColours = 16;
constexpr int kMinimumCodeSize = 4;
constexpr int kClearCode = 1 << kMinimumCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kFirstFreeCode = kEndCode + 1;
// The table holds codes up to 4095; the code that would be 4095 clears it.
constexpr int kLastCode = 4095;
constexpr std::size_t kBlockSize = 255;

class GifWriter final : public exporter::GifStream {
 public:
  explicit GifWriter(exporter::ByteSink sink) : sink_(std::move(sink)) {}

  void begin(int width, int height) override {
    out_ = "GIF89a";
    put_word(width);
    put_word(height);
    // A global palette of 2^(3 + 1) colours, 8 bits of colour resolution.
    out_ += '\xF3';
    out_ += '\0';  // background colour
    out_ += '\0';  // no pixel aspect ratio
    for (const std::uint32_t rgb : render::kPalette) {
      out_ += static_cast<char>(rgb >> 16 & 0xFF);
      out_ += static_cast<char>(rgb >> 8 & 0xFF);
      out_ += static_cast<char>(rgb & 0xFF);
    }
    send();
  }

  void begin_frame(const render::Rect& area, int delay_cs) override {
    if (area.empty()) throw exporter::EncodeError("cannot write the GIF: a frame of no pixels");
    // The graphic control block: drawn over the frame before it (disposal
    // 1), no user input, no transparent colour (whose index byte is left
    // at 255), the delay.
    out_ += "\x21\xF9\x04\x04";
    put_word(delay_cs);
    out_ += "\xFF";
    out_ += '\0';
    // The image descriptor: no palette of its own, not interlaced.
    out_ += '\x2C';
    put_word(area.x);
    put_word(area.y);
    put_word(area.w);
    put_word(area.h);
    out_ += '\0';
    out_ += static_cast<char>(kMinimumCodeSize);
    width_ = area.w;
    rows_left_ = area.h;
    reset_table();
    code_ = -1;
    bits_held_ = 0;
    held_ = 0;
    emit(kClearCode);
  }

  void put_row(const std::uint8_t* row) override {
    for (int x = 0; x < width_; ++x) {
      const int pixel = row[x];
      if (pixel >= kColours) throw exporter::EncodeError("cannot write the GIF: a pixel not of the sixteen colours");
      if (code_ < 0) {
        code_ = pixel;
        continue;
      }
      std::uint16_t& longer = table_[std::size_t(code_) * kColours + std::size_t(pixel)];
      if (longer != 0) {
        code_ = longer;
        continue;
      }
      emit(code_);
      code_ = pixel;
      if (next_code_ >= kLastCode) {
        emit(kClearCode);
        reset_table();
      } else {
        longer = static_cast<std::uint16_t>(next_code_++);
      }
    }
    if (--rows_left_ == 0) end_frame();
  }

  void end() override {
    out_ += '\x3B';
    send();
  }

 private:
  void put_word(int value) {
    out_ += static_cast<char>(value & 0xFF);
    out_ += static_cast<char>(value >> 8 & 0xFF);
  }

  void reset_table() {
    table_.fill(0);
    next_code_ = kFirstFreeCode;
    code_bits_ = kMinimumCodeSize + 1;
    wider_at_ = 1 << code_bits_;
  }

  // A code, least significant bits first, at the width of the moment. The
  // width grows once the table has a code that would not fit it.
  void emit(int code) {
    held_ |= static_cast<std::uint32_t>(code) << bits_held_;
    bits_held_ += code_bits_;
    while (bits_held_ >= 8) {
      put_byte(static_cast<char>(held_ & 0xFF));
      held_ >>= 8;
      bits_held_ -= 8;
    }
    if (next_code_ >= wider_at_ && code <= kLastCode) wider_at_ = 1 << ++code_bits_;
  }

  void put_byte(char byte) {
    block_ += byte;
    if (block_.size() == kBlockSize) put_block();
  }

  void put_block() {
    out_ += static_cast<char>(block_.size());
    out_ += block_;
    block_.clear();
  }

  // The frame's last code, the end code, the bits left over, the last
  // sub-block and the empty one that ends the data.
  void end_frame() {
    if (code_ >= 0) emit(code_);
    emit(kEndCode);
    for (; bits_held_ > 0; bits_held_ -= 8) {
      put_byte(static_cast<char>(held_ & 0xFF));
      held_ >>= 8;
    }
    bits_held_ = 0;
    if (!block_.empty()) put_block();
    out_ += '\0';
    send();
  }

  void send() {
    if (!sink_(out_)) throw exporter::EncodeError("cannot write the GIF: its bytes could not be written");
    out_.clear();
  }

  exporter::ByteSink sink_;
  std::string out_;    // bytes made, not yet sent
  std::string block_;  // the sub-block being filled
  int width_ = 0;
  int rows_left_ = 0;
  // The LZW table: the code of each code followed by each pixel (0: none).
  std::array<std::uint16_t, (kLastCode + 1) * kColours> table_{};
  int next_code_ = kFirstFreeCode;
  int code_bits_ = kMinimumCodeSize + 1;
  int wider_at_ = 1 << (kMinimumCodeSize + 1);
  int code_ = -1;  // the code of the pixels read and not yet written; -1: none
  std::uint32_t held_ = 0;
  int bits_held_ = 0;
};

}  // namespace

std::unique_ptr<exporter::GifStream> open_gif_writer(exporter::ByteSink sink) {
  return std::make_unique<GifWriter>(std::move(sink));
}

}  // namespace vx::win32
