/*
 * Reader::read goes through the bytes once, front to back, and every step moves the shared
 * position at_ through byte, word or take, which throw Bad when the input runs out. A control
 * block fills in a pending frame; the image block after it completes that frame, paints its
 * decoded pixels on a running canvas and stores a copy. A fault it finds ends the reading with
 * Bad, so no half-read File comes back. A Reader serves one call, because at_ is not set back.
 */
#pragma once
// An animated GIF read back as its viewer shows it, written here rather than
// taken from the library that wrote it, so that what the export writes is
// checked by a reader of its own: the logical screen, the global palette,
// each frame's control block and rectangle, and the pictures the frames
// make, one after the other, drawn over the one before.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::gif {

// Tests also fill this in by position, so the order of the members matters. The flags and the
// disposal are only recorded; the canvas is painted the same way whatever they say.
struct Frame {
  int delay_cs = 0;
  int disposal = 0;
  bool transparent = false;
  bool has_control = false;
  bool local_palette = false;
  bool interlaced = false;
  int x = 0, y = 0, w = 0, h = 0;
  // Palette indices, not colours, in rows as wide as the File.
  std::vector<std::uint8_t> canvas;  // the whole picture once this frame is drawn
};

struct File {
  std::string version;  // "87a" or "89a"
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, the global one
  bool loops = false;                  // a NETSCAPE2.0 block asks to play again
  std::vector<Frame> frames;
};

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Reader {
 public:
  // Keeps a view only: the bytes must outlive the Reader.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  File read() {
    File out;
    if (take(3) != "GIF") throw Bad("no GIF signature");
    out.version = std::string(take(3));
    out.width = word();
    out.height = word();
    const int flags = byte();
    byte();  // background colour
    byte();  // aspect
    // The low three bits give the size: 3 means 2 << 3 = 16 entries.
    if ((flags & 0x80) != 0) out.palette = palette(2 << (flags & 7));
    std::vector<std::uint8_t> canvas(std::size_t(out.width) * std::size_t(out.height), 0);
    Frame next;
    for (;;) {
      const int kind = byte();
      if (kind == 0x3B) break;
      if (kind == 0x21) {
        const int label = byte();
        if (label == 0xF9) {
          if (byte() != 4) throw Bad("a control block not of 4 bytes");
          // A packed byte of 0x04 gives disposal 1 and no transparency.
          const int packed = byte();
          next.disposal = (packed >> 2) & 7;
          next.transparent = (packed & 1) != 0;
          next.delay_cs = word();
          byte();
          if (byte() != 0) throw Bad("a control block without its end");
          next.has_control = true;
        } else {
          // Other extensions are read to their end even when unused, so that at_ stands at the
          // next block.
          const std::string data = blocks();
          if (label == 0xFF && data.rfind("NETSCAPE2.0", 0) == 0) out.loops = true;
        }
        continue;
      }
      if (kind != 0x2C) throw Bad("an unknown block " + std::to_string(kind));
      next.x = word();
      next.y = word();
      next.w = word();
      next.h = word();
      const int image_flags = byte();
      next.local_palette = (image_flags & 0x80) != 0;
      next.interlaced = (image_flags & 0x40) != 0;
      // The colours are dropped, but their bytes must be passed to reach the code size.
      if (next.local_palette) palette(2 << (image_flags & 7));
      // Checked before painting, which would otherwise write outside the canvas.
      if (next.x + next.w > out.width || next.y + next.h > out.height || next.w <= 0 || next.h <= 0)
        throw Bad("a frame outside the screen");
      // Read in a statement of its own, since the order in which a call's arguments are evaluated
      // is not fixed.
      const int code_size = byte();
      const std::vector<std::uint8_t> pixels = decode(code_size, blocks(), std::size_t(next.w) * std::size_t(next.h));
      for (int row = 0; row < next.h; ++row)
        for (int col = 0; col < next.w; ++col)
          canvas[std::size_t(next.y + row) * std::size_t(out.width) + std::size_t(next.x + col)] =
              pixels[std::size_t(row) * std::size_t(next.w) + std::size_t(col)];
      next.canvas = canvas;
      out.frames.push_back(std::move(next));
      // A fresh frame, so that an image without a control block does not inherit the last one's
      // delay.
      next = Frame{};
    }
    if (at_ != bytes_.size()) throw Bad("bytes after the end");
    return out;
  }

 private:
  int byte() {
    if (at_ >= bytes_.size()) throw Bad("cut short");
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  int word() {
    // The low byte is fetched first on its own, as the operands of | have no fixed order. 0x90
    // then 0x01 gives 400.
    const int low = byte();
    return low | byte() << 8;
  }
  std::string_view take(std::size_t n) {
    // at_ never passes the size, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < n) throw Bad("cut short");
    const std::string_view out = bytes_.substr(at_, n);
    at_ += n;
    return out;
  }
  std::vector<std::uint32_t> palette(int entries) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < entries; ++i) {
      const std::uint32_t r = std::uint32_t(byte()), g = std::uint32_t(byte()), b = std::uint32_t(byte());
      out.push_back(r << 16 | g << 8 | b);
    }
    return out;
  }
  // The data sub-blocks that follow, joined.
  std::string blocks() {
    std::string out;
    for (int n = byte(); n != 0; n = byte()) out += take(std::size_t(n));
    return out;
  }

  // The variable-length LZW codes of an image, least significant bit first.
  static std::vector<std::uint8_t> decode(int min_size, const std::string& data, std::size_t pixels) {
    if (min_size < 2 || min_size > 8) throw Bad("a bad LZW code size");
    // With min_size 4, clear is 16, end is 17, the first free code is 18 and codes start 5 bits
    // wide.
    const int clear = 1 << min_size;
    const int end = clear + 1;
    // A code stands for its prefix's string plus one suffix byte; -1 ends the chain. first keeps
    // each string's first byte, to save walking the chain for it.
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096, 0);
    std::vector<std::uint8_t> first(4096, 0);
    for (int i = 0; i < clear; ++i) {
      suffix[std::size_t(i)] = static_cast<std::uint8_t>(i);
      first[std::size_t(i)] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> word;
    int size = min_size + 1;
    int next = clear + 2;
    int previous = -1;
    std::size_t bit = 0;
    const auto emit = [&](int code) {
      // The chain runs from the last byte to the first, so the word is appended in reverse.
      word.clear();
      for (int c = code; c >= 0; c = prefix[std::size_t(c)]) word.push_back(suffix[std::size_t(c)]);
      out.insert(out.end(), word.rbegin(), word.rend());
    };
    for (;;) {
      if (bit + std::size_t(size) > data.size() * 8) throw Bad("the image data ends without its end code");
      int code = 0;
      for (int i = 0; i < size; ++i, ++bit)
        code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1) << i;
      if (code == clear) {
        size = min_size + 1;
        next = clear + 2;
        previous = -1;
        continue;
      }
      if (code == end) break;
      if (previous < 0) {
        if (code >= clear) throw Bad("a first code that is not a colour");
        emit(code);
      } else {
        if (code > next || (code == next && next >= 4096)) throw Bad("a code not yet defined");
        // A code equal to next is the entry about to be made: the previous string plus its own
        // first byte. After clear, the codes 5 and 18 (min_size 4) give 5, then 5 5.
        const std::uint8_t head = code < next ? first[std::size_t(code)] : first[std::size_t(previous)];
        // A full table stays as it is until a clear code comes.
        if (next < 4096) {
          prefix[std::size_t(next)] = previous;
          suffix[std::size_t(next)] = head;
          first[std::size_t(next)] = first[std::size_t(previous)];
          ++next;
          // Storing entry 31 makes next 32, so the following code is read with 6 bits. The width
          // stops at 12.
          if (next == (1 << size) && size < 12) ++size;
        }
        // Only after the entry is stored, as the code may be that very entry.
        emit(code);
      }
      previous = code;
    }
    if (out.size() != pixels) throw Bad("an image of " + std::to_string(out.size()) + " pixels, not " + std::to_string(pixels));
    return out;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The File owns all its data, so the bytes may go once this returns.
inline File read(std::string_view bytes) { return Reader(bytes).read(); }

}  // namespace vx::gif
