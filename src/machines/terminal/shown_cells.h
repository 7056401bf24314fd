#pragma once
// What the terminal shows now, cell by cell, kept so that presenting the
// screen model sends only the cells that would look different. Pure, tested
// without a terminal.

#include <array>

#include "console/screen.h"
#include "machines/terminal/cell_style.h"

namespace vx::term {

class ShownCells {
 public:
  // Forget what is shown: the next update draws every cell (after a resize,
  // a suspend, or when the terminal was cleared).
  void invalidate() { valid_ = false; }
  bool valid() const { return valid_; }

  // Calls draw(row, col, cell) for each cell of rows 1..rows whose visible
  // cell (visible_cell) differs from what is shown, and records it as shown.
  // Returns the number of cells drawn.
  template <class Draw>
  int update(const Screen& screen, int rows, Draw&& draw) {
    int drawn = 0;
    for (int row = 1; row <= rows && row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        const Cell seen = visible_cell(screen.cell(row, col));
        Cell& shown = shown_[static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1))];
        if (valid_ && shown == seen) continue;
        shown = seen;
        draw(row, col, seen);
        ++drawn;
      }
    }
    valid_ = true;
    return drawn;
  }

 private:
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool valid_ = false;
};

}  // namespace vx::term
