/*
 * Unpacks the flat number list into the shape table; the loop nesting must match the list's order.
 */
#include "pieces/load_shapes.h"

#include "console/rounding.h"
#include "game/shape_data.h"

namespace vx {

void load_shapes(ShapeTable& table) {
  ShapeDataReader reader;
  reader.restore(1);
  auto next = [&reader] { return static_cast<std::int16_t>(round_half_even(reader.read())); };
  for (int kind = 1; kind <= 7; ++kind) {
    for (int orient = 1; orient <= 4; ++orient) {
      ShapeTable::Shape& s = table.shape(kind, orient);
      for (int cell = 0; cell < 4; ++cell) {
        // Nine reads per shape, dx before dy: 7 x 4 x 9 = 252.
        s.dx[cell] = next();
        s.dy[cell] = next();
      }
      s.width = next();
    }
  }
}

}  // namespace vx
