#include "game/shape_data.h"


namespace vx {

namespace {
// clang-format off
constexpr double kShapeData[] = {
    // The shapes: for kind 1..7 and orientation 1..4, the (dx, dy) offsets of
    // cells 1..4 (the lowest cell of each covered column first), then the width.
    1, 2, 2, 2, 1, 1, 2, 1, 2,  // kind 1, orientation 1
    1, 2, 2, 2, 1, 1, 2, 1, 2,  // kind 1, orientation 2
    1, 2, 2, 2, 1, 1, 2, 1, 2,  // kind 1, orientation 3
    1, 2, 2, 2, 1, 1, 2, 1, 2,  // kind 1, orientation 4
    1, 2, 2, 2, 3, 2, 2, 1, 3,  // kind 2, orientation 1
    1, 2, 2, 3, 2, 1, 2, 2, 2,  // kind 2, orientation 2
    1, 2, 2, 3, 3, 2, 2, 2, 3,  // kind 2, orientation 3
    1, 3, 2, 2, 1, 2, 1, 1, 2,  // kind 2, orientation 4
    1, 4, 1, 2, 1, 3, 1, 1, 1,  // kind 3, orientation 1
    1, 2, 2, 2, 3, 2, 4, 2, 4,  // kind 3, orientation 2
    1, 4, 1, 2, 1, 3, 1, 1, 1,  // kind 3, orientation 3
    1, 2, 2, 2, 3, 2, 4, 2, 4,  // kind 3, orientation 4
    1, 1, 2, 3, 2, 2, 2, 1, 2,  // kind 4, orientation 1
    1, 2, 2, 1, 3, 1, 1, 1, 3,  // kind 4, orientation 2
    2, 3, 1, 3, 1, 2, 1, 1, 2,  // kind 4, orientation 3
    1, 2, 2, 2, 3, 2, 3, 1, 3,  // kind 4, orientation 4
    1, 2, 2, 3, 1, 1, 2, 2, 2,  // kind 5, orientation 1
    1, 2, 2, 2, 3, 1, 2, 1, 3,  // kind 5, orientation 2
    1, 2, 2, 3, 1, 1, 2, 2, 2,  // kind 5, orientation 3
    1, 2, 2, 2, 3, 1, 2, 1, 3,  // kind 5, orientation 4
    1, 3, 2, 1, 1, 2, 1, 1, 2,  // kind 6, orientation 1
    1, 2, 2, 2, 3, 2, 1, 1, 3,  // kind 6, orientation 2
    1, 3, 2, 3, 2, 2, 2, 1, 2,  // kind 6, orientation 3
    1, 1, 2, 1, 3, 2, 3, 1, 3,  // kind 6, orientation 4
    1, 3, 2, 2, 1, 2, 2, 1, 2,  // kind 7, orientation 1
    1, 1, 2, 2, 3, 2, 2, 1, 3,  // kind 7, orientation 2
    1, 3, 2, 2, 1, 2, 2, 1, 2,  // kind 7, orientation 3
    1, 1, 2, 2, 3, 2, 2, 1, 3,  // kind 7, orientation 4
    // The title: for each falling piece, in falling order, its kind,
    // orientation, column position x and row offset y.
    2, 3, 2, 3,  // V
    4, 3, 1, 1,
    6, 3, 4, 1,
    6, 3, 6.5, 3,  // I
    3, 1, 8.5, 2,
    2, 3, 6.5, 0,
    3, 1, 10, 2,  // R
    5, 1, 11, 3,
    6, 4, 10, 1,
    6, 1, 20, 3,  // A
    3, 1, 22, 2,
    4, 2, 20, 1,
    6, 1, 23.5, 3,  // N
    6, 4, 25.5, 4,
    6, 3, 26.5, 1,
    6, 2, 23.5, 1,
    6, 2, 29, 4,  // E
    2, 1, 29, 2,
    4, 2, 29, 1,
    3, 2, 32.5, 4,  // L
    3, 1, 32.5, 1,
};
// clang-format on
}  // namespace

std::span<const double> shape_data() { return kShapeData; }

}  // namespace vx
