#pragma once
// The seven piece kinds in four orientations: four cells as (dx, dy) offsets
// 1..4 from the piece's reference point, and the number of columns covered.
// The first `width` cells are the lowest cell of each covered column.

#include <array>
#include <cstdint>

namespace vx {

class ShapeTable {
 public:
  // kind 1..7, orient 1..4, cell 1..4.
  std::int16_t dx(int kind, int orient, int cell) const { return shape(kind, orient).dx[cell - 1]; }
  std::int16_t dy(int kind, int orient, int cell) const { return shape(kind, orient).dy[cell - 1]; }
  std::int16_t width(int kind, int orient) const { return shape(kind, orient).width; }

  struct Shape {
    std::array<std::int16_t, 4> dx{};
    std::array<std::int16_t, 4> dy{};
    std::int16_t width = 0;
  };
  Shape& shape(int kind, int orient) { return shapes_[(kind - 1) * 4 + (orient - 1)]; }
  const Shape& shape(int kind, int orient) const { return shapes_[(kind - 1) * 4 + (orient - 1)]; }

 private:
  std::array<Shape, 28> shapes_{};
};

}  // namespace vx
