#pragma once
// What the terminal shows now, kept so that presenting the screen model
// sends only the cells whose look changed. Pure, tested without a terminal.

#include <array>

#include "console/screen.h"
#include "console/terminal_look.h"

namespace vx::term {

class ShownFrame {
 public:
  // Forget what is shown: the next update draws every cell (after a resize,
  // a suspend, or when the terminal was cleared).
  void invalidate() { valid_ = false; }
  bool valid() const { return valid_; }

  // Calls draw(row, col, look) for each cell of rows 1..rows whose look
  // (visible_cell) differs from what is shown, and records it as shown.
  // Returns the number of cells drawn.
  template <class Draw>
  int update(const Screen& screen, int rows, Draw&& draw) {
    int drawn = 0;
    for (int row = 1; row <= rows && row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        const Cell look = visible_cell(screen.cell(row, col));
        Cell& shown = shown_[static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1))];
        if (valid_ && shown == look) continue;
        shown = look;
        draw(row, col, look);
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
