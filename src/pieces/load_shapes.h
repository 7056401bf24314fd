#pragma once
// Filling the shape table from the game's built-in numbers.

#include "game/shape_table.h"

namespace vx {

// Fills the table from the first 252 numbers of ShapeData, each rounded.
void load_shapes(ShapeTable& table);

}  // namespace vx
