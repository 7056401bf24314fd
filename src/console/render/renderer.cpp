/*
 * Paints a text screen into the caller's pixel buffer, cell by cell, redrawing all of it at each
 * call. Colours and glyph rows are turned into words and masks at compile time, so the inner loop
 * only combines and copies them. The blink phase acts in two places: it can empty a cell's glyph,
 * and it can switch off the cursor, which is decided apart from the text. The overload that
 * returns a vector allocates the frame and hands it to the other.
 */
#include "console/render/renderer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "console/render/cp437_font.h"

namespace vx::render {

namespace {

// A palette colour as the 32-bit word whose bytes in memory are R, G, B, 255,
// so that a pixel is one store.
constexpr std::uint32_t pixel_word(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF;
  const std::uint32_t g = (rgb >> 8) & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  // Either branch puts the same bytes in memory: 0xAA5500 is the word 0xFF0055AA on little-endian,
  // stored as AA 55 00 FF.
  if constexpr (std::endian::native == std::endian::little) {
    return r | g << 8 | b << 16 | 0xFFu << 24;
  } else {
    return r << 24 | g << 16 | b << 8 | 0xFFu;
  }
}

constexpr std::array<std::uint32_t, 16> kPixelWords = [] {
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = pixel_word(kPalette[i]);
  return words;
}();

// For each glyph row byte, its 8 pixels as all-ones (foreground) or zero
// (background) words, so that a row of pixels is bg ^ ((fg ^ bg) & mask):
// branch-free and easy for the compiler to vectorise.
constexpr auto kRowMasks = [] {
  std::array<std::array<std::uint32_t, 8>, 256> masks{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    // The top bit goes to x 0, so row byte 0x81 sets only words 0 and 7.
    for (std::size_t x = 0; x < 8; ++x) masks[bits][x] = (bits >> (7 - x)) & 1u ? ~0u : 0u;
  }
  return masks;
}();

constexpr std::size_t kRowBytes = std::size_t{kFrameWidth} * 4;
constexpr int kCursorFirstRow = 14;  // the underline: pixel rows 14 and 15


}  // namespace

void render_frame(const Screen& screen, const Cursor& cursor, BlinkPhase phase,
                  std::span<std::uint8_t> rgba) {
  if (rgba.size() != kFrameBytes) {
    throw std::invalid_argument("render_frame: the frame must hold 720x400 RGBA pixels");
  }
  const Font& font = cp437_font();
  const bool cursor_drawn = cursor.visible && phase.cursor_on && cursor.row >= 1 &&
                            cursor.row <= Screen::kRows && cursor.col >= 1 &&
                            cursor.col <= Screen::kCols;
  std::uint8_t* const frame = rgba.data();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& cell = screen.cell(row, col);
      const std::uint32_t fg = kPixelWords[cell.fg & 15];
      const std::uint32_t bg = kPixelWords[cell.bg & 15];
      // Bit 4 of the foreground means blinking: 20 is colour 4, blinking.
      const bool hidden = (cell.fg & 16) != 0 && !phase.text_on;
      const bool joins = cell.ch >= 192 && cell.ch <= 223;
      const bool has_cursor = cursor_drawn && row == cursor.row && col == cursor.col;
      // A negative cursor colour stands for the cell's own foreground.
      const std::uint32_t cursor_fg = cursor.colour >= 0 ? kPixelWords[cursor.colour & 15] : fg;
      const Glyph& glyph = font[cell.ch];
      // Row 2, column 3 starts at byte 1 * 16 * 2880 + 2 * 9 * 4 = 46152.
      std::uint8_t* out = frame + std::size_t(row - 1) * kCellHeight * kRowBytes +
                          std::size_t(col - 1) * kCellWidth * 4;
      const std::uint32_t diff = fg ^ bg;
      for (int y = 0; y < kCellHeight; ++y, out += kRowBytes) {
        // Emptying the row here also keeps the ninth column blank, since that is derived from
        // these bits.
        std::uint8_t bits = hidden ? 0 : glyph[std::size_t(y)];
        const bool ninth = joins && (bits & 1u);
        std::uint32_t pixels[kCellWidth];
        if (has_cursor && y >= kCursorFirstRow) {
          for (std::uint32_t& p : pixels) p = cursor_fg;
        } else {
          const std::array<std::uint32_t, 8>& mask = kRowMasks[bits];
          for (std::size_t x = 0; x < 8; ++x) pixels[x] = bg ^ (diff & mask[x]);
          pixels[8] = ninth ? fg : bg;
        }
        // A copy, because a byte buffer need not be aligned for 32-bit stores.
        std::memcpy(out, pixels, sizeof pixels);
      }
    }
  }
}

std::vector<std::uint8_t> render_frame(const Screen& screen, const Cursor& cursor,
                                       BlinkPhase phase) {
  std::vector<std::uint8_t> rgba(kFrameBytes);
  render_frame(screen, cursor, phase, rgba);
  return rgba;
}

}  // namespace vx::render
