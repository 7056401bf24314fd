#pragma once
// The 80x25 text screen model: CP437 code and colours per cell, the cursor,
// and the line-end, too-long-text and pending-scroll rules of text output.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vx {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0..31, 16..31 blinking
  std::uint8_t bg = 0;  // 0..15
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  void clear();
  void set_foreground(int fg);
  void set_background(int bg);
  void set_color(int fg, int bg) {
    set_foreground(fg);
    set_background(bg);
  }
  void locate(int row, int col);
  void print_text(std::string_view s, bool end_line);
  void print_number(std::int64_t x, bool end_line);

  // Rows and columns count from 1.
  const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
  std::string row_text(int row) const;  // the 80 CP437 codes of a row
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_ > kCols ? kCols : col_; }
  bool scroll_pending() const { return scroll_pending_; }
  // Whether the cursor is shown at its position (while a line is typed).
  bool cursor_visible() const { return cursor_visible_; }
  void show_cursor(bool visible) {
    if (visible == cursor_visible_) return;
    cursor_visible_ = visible;
    ++version_;
  }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Grows by one at every change of a cell or of the shown cursor, so a viewer can tell whether
  // anything changed since it last looked.
  std::uint64_t version() const { return version_; }

  // How many times rows 1..24 have scrolled up, so that a holder of screen
  // positions can follow the text it wrote.
  std::uint64_t scrolls() const { return scrolls_; }

  // Where the next single character written would land (row, column).
  std::pair<int, int> next_write_position() const;

  // Write one character at (row, col) without moving the cursor; used by the
  // line editor to blank characters it deletes.
  void put(int row, int col, std::uint8_t ch);

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  void write_char(std::uint8_t ch);
  void new_line();
  void scroll_up();

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;  // 81 after a character was written in column 80
  bool scroll_pending_ = false;
  bool cursor_visible_ = false;
  int fg_ = 7;
  int bg_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t scrolls_ = 0;
};

// " 250 " / "-3 ": the display text of a number.
std::string number_text(std::int64_t x);

}  // namespace vx
