#pragma once
// Painting cells on a terminal: its control strings, and the bytes that
// paint a cell with no more moves and style changes than it needs. Pure,
// tested without a terminal.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machines/terminal/cell_style.h"

namespace vx::term {

// The terminal's own control strings for painting cells, read from its
// terminfo entry once; "" where it lacks one.
struct PaintStrings {
  std::string sgr0;  // every attribute and colour back to the default
  std::string bold;
  std::string blink;
  std::string reverse;
  std::array<std::string, 16> fg{};  // by curses colour number
  std::array<std::string, 16> bg{};
  int palette = 0;  // colours in use (palette_size), 0 for none
  // The cursor to a 0-based terminal line and column.
  std::function<std::string(int line, int col)> move;
};

// The colour strings that set the sixteen text-mode colours as exact RGB
// values, in place of the terminal's palette. Like the palette's they are
// kept by curses colour number.
inline void use_direct_colors(PaintStrings& strings) {
  for (std::size_t c = 0; c < kTextModeRgb.size(); ++c) {
    const std::uint32_t rgb = kTextModeRgb[c];
    const std::string values = std::to_string((rgb >> 16) & 0xFF) + ";" +
                               std::to_string((rgb >> 8) & 0xFF) + ";" +
                               std::to_string(rgb & 0xFF) + "m";
    const auto at = static_cast<std::size_t>(kCursesColor[c]);
    strings.fg[at] = "\033[38;2;" + values;
    strings.bg[at] = "\033[48;2;" + values;
  }
  strings.palette = 16;
}

// Builds the bytes that paint cells on the terminal: a cursor move only where
// the cursor is not already, colours and attributes only where they differ
// from the last ones sent. It remembers both across calls, so whatever may
// have changed the terminal behind its back must be followed by forget().
class CellPainter {
 public:
  // Nothing is known of the terminal, `cols` columns wide: the next cell
  // places the cursor and sets its style in full.
  void forget(int cols) {
    cols_ = cols;
    line_ = -1;
    col_ = -1;
    style_.reset();
  }

  // Appends to `out` what paints `glyph` (the bytes of one character cell)
  // in `style` at terminal line `line`, column `col` (0-based).
  void paint(std::string& out, const PaintStrings& strings, int line, int col,
             const Style& style, std::string_view glyph) {
    if (line != line_ || col != col_) {
      if (strings.move) out += strings.move(line, col);
    }
    if (!style_ || !(*style_ == style)) append_style(out, strings, style);
    out += glyph;
    line_ = line;
    // Writing the last column leaves the cursor there with the wrap pending
    // (or already wrapped, on some terminals): its place is not known.
    col_ = col + 1 < cols_ ? col + 1 : -1;
  }

  // Appends to `out` what puts the cursor at terminal line `line`, column
  // `col` (0-based), nothing if it is there already.
  void move_to(std::string& out, const PaintStrings& strings, int line, int col) {
    if (line == line_ && col == col_) return;
    if (strings.move) out += strings.move(line, col);
    line_ = line;
    col_ = col;
  }

 private:
  void append_style(std::string& out, const PaintStrings& strings, const Style& style) {
    const PairColors to = pair_colors(style.pair, strings.palette);
    // Attributes only go off all together, with the colours: then the
    // style is sent whole.
    bool whole = !style_;
    PairColors from;
    if (style_) {
      from = pair_colors(style_->pair, strings.palette);
      whole = (style_->bold && !style.bold) || (style_->blink && !style.blink) ||
              (style_->reverse && !style.reverse) || (to.fg < 0 && from.fg >= 0) ||
              (to.bg < 0 && from.bg >= 0);
    }
    if (whole) {
      out += strings.sgr0;
      from = PairColors{};
    }
    const Style before = whole ? Style{} : *style_;
    if (style.bold && !before.bold) out += strings.bold;
    if (style.blink && !before.blink) out += strings.blink;
    if (style.reverse && !before.reverse) out += strings.reverse;
    if (to.fg >= 0 && to.fg != from.fg) out += strings.fg[kCursesColor[static_cast<std::size_t>(to.fg)]];
    if (to.bg >= 0 && to.bg != from.bg) out += strings.bg[kCursesColor[static_cast<std::size_t>(to.bg)]];
    style_ = style;
  }

  int cols_ = 0;
  int line_ = -1;
  int col_ = -1;
  std::optional<Style> style_;
};

}  // namespace vx::term
