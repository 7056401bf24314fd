/*
 * Translates between the text screen and a console: screen cells become characters with
 * attributes, and key events become key strings. No state is kept here. A row is built cell by
 * cell, and under wine its changed span is then split into writes, each cell judged against the
 * attribute sent just before it. The caller holds that attribute, so spans must be passed in the
 * order they are written.
 */
#include "machines/windows_console/console_cells.h"

#include "console/cp437.h"
#include "console/keymap.h"
#include "console/render/renderer.h"

namespace vx::wincon {

namespace {

constexpr int kGrey = 7;

int foreground(std::uint16_t attributes) { return attributes & 15; }
int background(std::uint16_t attributes) { return attributes >> 4 & 15; }

// Whether wine, having sent `before`, loses the background of `cell`.
bool loses_background(std::uint16_t before, std::uint16_t cell) {
  // Yellow on blue (0x1E) followed by grey on blue (0x17) is true; after 0x2E it is false, since
  // the background differs and is sent anyway.
  return foreground(cell) == kGrey && foreground(before) != kGrey && background(cell) != 0 &&
         background(before) == background(cell);
}

}  // namespace

ConsoleCell console_cell(Cell cell) {
  const int bg = cell.bg & 15;
  const int fg = cell.fg & 15;
  const char32_t ch = cell.ch == 0 ? U' ' : cp437_to_unicode(cell.ch);
  if (ch == U' ' || fg == bg) return ConsoleCell{u' ', static_cast<std::uint16_t>(kGrey | bg << 4)};
  return ConsoleCell{static_cast<char16_t>(ch), static_cast<std::uint16_t>(fg | bg << 4)};
}

std::array<ConsoleCell, Screen::kCols> console_row(const Screen& screen, int row) {
  std::array<ConsoleCell, Screen::kCols> out{};
  int fg = kGrey;
  for (int col = 1; col <= Screen::kCols; ++col) {
    ConsoleCell cell = console_cell(screen.cell(row, col));
    if (cell.ch == u' ') {
      // After a glyph in 0x1E, a blank of 0x17 becomes 0x1E, so no colour change falls between
      // words.
      cell.attributes = static_cast<std::uint16_t>((cell.attributes & 0xF0) | fg);
    } else {
      fg = foreground(cell.attributes);
    }
    out[static_cast<std::size_t>(col - 1)] = cell;
  }
  return out;
}

std::vector<RowWrite> wine_row_writes(const std::array<ConsoleCell, Screen::kCols>& row, int first, int last,
                                      std::uint16_t& sent) {
  std::vector<RowWrite> writes;
  for (int col = first; col <= last; ++col) {
    const std::uint16_t cell = row[static_cast<std::size_t>(col)].attributes;
    // The first cell always opens a write, primed or not. With 0x1E sent before, the cells 17 17
    // 1E 17 (hex) give two primed writes, columns 0..2 and 3..3.
    if (writes.empty() || loses_background(sent, cell)) {
      const bool primed = loses_background(sent, cell);
      writes.push_back(RowWrite{col, col, primed});
    } else {
      writes.back().last = col;
    }
    sent = cell;
  }
  return writes;
}

std::array<std::uint32_t, 16> console_palette() {
  std::array<std::uint32_t, 16> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint32_t rgb = render::kPalette[i];
    // Red and blue change places while green stays: 0x0000AA becomes 0xAA0000.
    out[i] = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  }
  return out;
}

std::string console_key(bool down, std::uint16_t virtual_key, char16_t ch) {
  if (!down) return {};
  switch (virtual_key) {
    case vk::kUp: return key_for_special(SpecialKey::kUp);
    case vk::kDown: return key_for_special(SpecialKey::kDown);
    case vk::kLeft: return key_for_special(SpecialKey::kLeft);
    case vk::kRight: return key_for_special(SpecialKey::kRight);
    case vk::kHome: return key_for_special(SpecialKey::kHome);
    case vk::kEnd: return key_for_special(SpecialKey::kEnd);
    case vk::kPrior: return key_for_special(SpecialKey::kPageUp);
    case vk::kNext: return key_for_special(SpecialKey::kPageDown);
    case vk::kInsert: return key_for_special(SpecialKey::kInsert);
    case vk::kDelete: return key_for_special(SpecialKey::kDelete);
    case vk::kEscape: return key_for_char(0x1B);
    case vk::kReturn: return key_for_char(U'\r');
    case vk::kBack: return key_for_char(U'\b');
    case vk::kTab: return key_for_char(U'\t');
    default: break;
  }
  // Needs F1 to F10 to be consecutive in SpecialKey: 0x72 is 2 past kF1, so it gives F3.
  if (virtual_key >= vk::kF1 && virtual_key <= vk::kF10)
    return key_for_special(static_cast<SpecialKey>(static_cast<int>(SpecialKey::kF1) + (virtual_key - vk::kF1)));
  // A surrogate half is no character of code page 437.
  if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
  return key_for_char(ch);
}

}  // namespace vx::wincon
