/*
 * Keeps the grid of cells and the writing position, and lays text out on them. print_text decides
 * whether a text first moves to a new line, then feeds write_char, which wraps and scrolls as
 * needed. A line end on row 24 only marks a scroll as due; the next character or another line end
 * carries it out.
 */
#include "console/screen.h"

#include <algorithm>

namespace vx {

Screen::Screen() { clear(); }

void Screen::clear() {
  cells_.fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  row_ = 1;
  col_ = 1;
  scroll_pending_ = false;
  ++version_;
}

void Screen::set_foreground(int fg) { fg_ = std::clamp(fg, 0, 31); }
void Screen::set_background(int bg) { bg_ = std::clamp(bg, 0, 15); }

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  // Moving the cursor cancels a scroll that is due, so the screen stays as it is.
  scroll_pending_ = false;
}

void Screen::new_line() {
  col_ = 1;
  // A second line end at the bottom moves past the line that the pending
  // scroll would have opened: that scroll happens now, so no line is lost.
  if (scroll_pending_) scroll_up();
  if (row_ >= kRows - 1) {
    // A line end on row 25 comes here too and goes back to row 24.
    row_ = kRows - 1;
    scroll_pending_ = true;
  } else {
    ++row_;
  }
}

// Rows 1..24 move up one; row 24 is blanked; row 25 never scrolls.
void Screen::scroll_up() {
  std::copy(cells_.begin() + kCols, cells_.begin() + (kRows - 1) * kCols, cells_.begin());
  std::fill(cells_.begin() + (kRows - 2) * kCols, cells_.begin() + (kRows - 1) * kCols,
            Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  scroll_pending_ = false;
  ++version_;
  ++scrolls_;
}

void Screen::write_char(std::uint8_t ch) {
  // Wrapping this late lets a line end after 80 characters move down one row, not two. It may make
  // a scroll due, so that test must follow.
  if (col_ > kCols) new_line();  // the previous character filled column 80
  if (scroll_pending_) scroll_up();
  Cell& c = cells_[index(row_, col_)];
  const Cell fresh{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (!(c == fresh)) {
    c = fresh;
    ++version_;
  }
  ++col_;
}

void Screen::print_text(std::string_view s, bool end_line) {
  const int len = static_cast<int>(s.size());
  const int col = col_ > kCols ? kCols + 1 : col_;
  // 10 characters at column 71 end in 80 and stay; at column 72 they move down whole. Texts longer
  // than a row wrap where they stand.
  if (len <= kCols && len > 0 && col > 1 && col + len - 1 > kCols) new_line();
  for (char ch : s) write_char(static_cast<std::uint8_t>(ch));
  if (end_line) new_line();
}

void Screen::print_number(std::int64_t x, bool end_line) { print_text(number_text(x), end_line); }

void Screen::put(int row, int col, std::uint8_t ch) {
  Cell& c = cells_[index(std::clamp(row, 1, kRows), std::clamp(col, 1, kCols))];
  const Cell fresh{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (!(c == fresh)) {
    c = fresh;
    ++version_;
  }
}

std::pair<int, int> Screen::next_write_position() const {
  if (col_ <= kCols) return {row_, col_};
  // Foretells write_char's wrap without changing anything.
  return {row_ >= kRows - 1 ? kRows - 1 : row_ + 1, 1};
}

std::string Screen::row_text(int row) const {
  std::string out(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) out[c - 1] = static_cast<char>(cell(row, c).ch);
  return out;
}

std::string number_text(std::int64_t x) {
  // Work in unsigned so that the most negative value prints too.
  std::uint64_t magnitude = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  std::string digits;
  // The body runs at least once, so 0 gives " 0 ".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (x < 0 ? "-" : " ") + digits + " ";
}

}  // namespace vx
