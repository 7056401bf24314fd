/*
 * Scans the screen cell by cell, stopping at the first foreground of 16 or more.
 */
#include "console/window/window_pacing.h"

namespace vx::window {

bool has_blinking_cell(const Screen& screen) {
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col)
      if (screen.cell(row, col).fg >= 16) return true;
  return false;
}

}  // namespace vx::window
