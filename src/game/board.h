#pragma once
// The well: cell colours for columns 35..44 and rows 1..22, with the count
// of occupied cells of each row. Rows 21 and 22 are the floor.

#include <array>
#include <cstdint>

namespace vx {

inline constexpr int kFirstColumn = 35;
inline constexpr int kLastColumn = 44;
inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 22;
inline constexpr int kFloorRow = 21;
inline constexpr int kWellWidth = kLastColumn - kFirstColumn + 1;

class Board {
 public:
  // 0 is empty; anything else is occupied and is the cell's colour.
  std::int16_t& at(int col, int row) { return cells_[slot(col, row)]; }
  std::int16_t at(int col, int row) const { return cells_[slot(col, row)]; }

 private:
  static int slot(int col, int row) { return (row - kFirstRow) * kWellWidth + (col - kFirstColumn); }
  std::array<std::int16_t, kWellWidth*(kLastRow - kFirstRow + 1)> cells_{};
};

// RowFill: the number of occupied cells of each row (0 for the floor rows).
class RowFill {
 public:
  std::int16_t& operator()(int row) { return counts_[row - kFirstRow]; }
  std::int16_t operator()(int row) const { return counts_[row - kFirstRow]; }

 private:
  std::array<std::int16_t, kLastRow - kFirstRow + 1> counts_{};
};

// The left screen column of well column c: 2c - 40.
inline constexpr int cell_screen_column(int col) { return 2 * col - 40; }

}  // namespace vx
