#pragma once
// The text screen as VGA text mode shows it: 80x25 cells of 9x16 pixels,
// the 16-colour palette, blinking text and the blinking underline cursor
// (console/view.h: their phases), drawn into RGBA bytes. Pure: no I/O, no
// clock; the caller gives the blink phase.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "console/screen.h"
#include "console/view.h"

namespace vx::render {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kFrameWidth = Screen::kCols * kCellWidth;    // 720
inline constexpr int kFrameHeight = Screen::kRows * kCellHeight;  // 400
// An area of a picture, in pixels: of a frame, of a window, of an image.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// R, G, B, 255 per pixel, rows top to bottom: the byte order of a browser
// canvas's ImageData and of SDL_PIXELFORMAT_ABGR8888 on little-endian.
inline constexpr std::size_t kFrameBytes = std::size_t{kFrameWidth} * kFrameHeight * 4;

// The 16 text-mode colours as 0xRRGGBB; a cell's foreground is fg & 15, its
// background bg & 15. No other colour ever reaches a frame.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Draws the whole frame into `rgba`, which must hold exactly kFrameBytes
// (std::invalid_argument otherwise).
//
// Each cell is the 8 columns of its glyph plus a ninth column, which shows the
// background, except for codes 192..223, where it repeats the eighth column so
// that horizontal lines and blocks join the next cell. While text blinks off,
// a blinking cell shows only its background. The cursor is an underline on
// pixel rows 14 and 15 of its cell across all 9 columns (as VGA draws it), in
// the cell's foreground colour, drawn over the glyph whether the text blinks
// or not.
void render_frame(const Screen& screen, const Cursor& cursor, BlinkPhase phase,
                  std::span<std::uint8_t> rgba);

std::vector<std::uint8_t> render_frame(const Screen& screen, const Cursor& cursor,
                                       BlinkPhase phase);

// The picture of a view: its screen, cursor and blink phase.
inline void render_frame(const View& view, std::span<std::uint8_t> rgba) {
  render_frame(view.screen, view.cursor, view.phase, rgba);
}

}  // namespace vx::render
