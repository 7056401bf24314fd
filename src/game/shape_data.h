#pragma once
// ShapeData: the game's one built-in list of numbers, read in order from a
// read position: first the 252 numbers of the shape table, then the
// placements of the title's falling pieces.

#include <cstddef>
#include <span>

namespace vx {

std::span<const double> shape_data();

// Reads ShapeData one number after another.
class ShapeDataReader {
 public:
  // Place the read position at number `position` (1 is the first number).
  void restore(std::size_t position) { next_ = position - 1; }
  bool at_end() const { return next_ >= shape_data().size(); }
  double read() { return shape_data()[next_++]; }

 private:
  std::size_t next_ = 0;
};

// Where the title's placements begin.
inline constexpr std::size_t kTitleDataPosition = 253;

}  // namespace vx
