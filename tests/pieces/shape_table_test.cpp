/*
 * Loads the shape table and checks its geometry: the order of the cells, the turns between
 * orientations and the mirrored kinds. The helpers turn a table entry into a set of (column, row)
 * pairs, move it to the origin and rotate or reflect it, so shapes compare equal wherever they sit
 * in their box. Checks on listing order read dx and dy directly, since a set forgets that order.
 * Kinds, orientations and cells are all numbered from 1.
 */
#include "pieces/load_shapes.h"
#include "game/shape_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace vx {
namespace {

using Cells = std::set<std::pair<int, int>>;

ShapeTable loaded() {
  ShapeTable table;
  load_shapes(table);
  return table;
}

// A cell listed twice collapses in the set, so a size below 4 reveals a duplicate.
Cells cells_of(const ShapeTable& t, int kind, int orient) {
  Cells out;
  for (int cell = 1; cell <= 4; ++cell) out.insert({t.dx(kind, orient, cell), t.dy(kind, orient, cell)});
  return out;
}

// Moved so that the smallest column and row are 0.
Cells normalised(const Cells& cells) {
  // Starts above any offset used here; an empty set skips both loops and comes back empty.
  int min_x = 99, min_y = 99;
  for (auto [x, y] : cells) {
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
  }
  Cells out;
  for (auto [x, y] : cells) out.insert({x - min_x, y - min_y});
  return out;
}

// A quarter turn counter-clockwise as seen on the screen (rows grow downward).
Cells turned(const Cells& cells) {
  Cells out;
  // A step to the right, (1, 0), becomes (0, -1), a step up. Rows can turn negative, hence the
  // normalising afterwards.
  for (auto [x, y] : cells) out.insert({y, -x});
  return normalised(out);
}

Cells mirrored(const Cells& cells) {
  Cells out;
  for (auto [x, y] : cells) out.insert({-x, y});
  return normalised(out);
}

TEST(ShapeTable, EveryShapeKeepsTheInvariantsTheFallTestRelies) {
  const ShapeTable t = loaded();
  for (int kind = 1; kind <= 7; ++kind) {
    for (int orient = 1; orient <= 4; ++orient) {
      // Shows kind and orientation as two digits: 43 is kind 4, orientation 3.
      SCOPED_TRACE(kind * 10 + orient);
      const int width = t.width(kind, orient);
      ASSERT_GE(width, 1);
      ASSERT_LE(width, 4);
      const Cells cells = cells_of(t, kind, orient);
      EXPECT_EQ(cells.size(), 4u) << "four distinct cells";
      std::set<int> columns;
      for (auto [x, y] : cells) {
        EXPECT_TRUE(x >= 1 && x <= 4 && y >= 1 && y <= 4) << x << "," << y;
        columns.insert(x);
      }
      // The columns used are exactly 1..width.
      EXPECT_EQ(columns.size(), static_cast<std::size_t>(width));
      // With no column below 1, a largest column equal to the count leaves no gap in 1..width.
      EXPECT_EQ(*columns.rbegin(), width);
      // The first `width` cells: one per column, each the lowest of its column.
      std::set<int> lowest_columns;
      for (int cell = 1; cell <= width; ++cell) {
        const int x = t.dx(kind, orient, cell), y = t.dy(kind, orient, cell);
        lowest_columns.insert(x);
        for (auto [cx, cy] : cells) EXPECT_FALSE(cx == x && cy > y) << "cell " << cell << " is not the lowest";
      }
      // Two entries for the same column would make this set smaller than width.
      EXPECT_EQ(lowest_columns.size(), static_cast<std::size_t>(width));
      // Each column's cells are contiguous.
      for (int x : columns) {
        std::vector<int> rows;
        // The set is sorted by column, then row, so rows come out ascending. Rows 1 and 3 would
        // span 3 with only 2 cells and fail.
        for (auto [cx, cy] : cells)
          if (cx == x) rows.push_back(cy);
        EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << "column " << x;
      }
    }
  }
}

TEST(ShapeTable, EachOrientationIsTheLastOneTurnedAQuarterCounterClockwise) {
  const ShapeTable t = loaded();
  for (int kind = 1; kind <= 7; ++kind) {
    for (int orient = 1; orient <= 4; ++orient) {
      // Orientation 4 wraps to 1, so four turns must lead back to the start.
      const int next = orient == 4 ? 1 : orient + 1;
      EXPECT_EQ(turned(normalised(cells_of(t, kind, orient))), normalised(cells_of(t, kind, next)))
          << "kind " << kind << " orientation " << orient;
    }
  }
  // Kinds 6 and 7 are the mirror images of kinds 4 and 5.
  for (auto [kind, mirror] : {std::pair{4, 6}, std::pair{5, 7}}) {
    // A mirrored shape may match its partner in a different orientation, so each is looked up
    // among all four.
    std::set<Cells> mirrors;
    for (int orient = 1; orient <= 4; ++orient) mirrors.insert(normalised(cells_of(t, mirror, orient)));
    for (int orient = 1; orient <= 4; ++orient)
      EXPECT_EQ(mirrors.count(mirrored(cells_of(t, kind, orient))), 1u) << kind << "/" << orient;
  }
}

TEST(ShapeTable, SymmetricKindsRepeatTheirCellsAndKindFourThreeListsColumnTwoFirst) {
  const ShapeTable t = loaded();
  for (int kind : {1, 3, 5, 7}) {
    for (int orient : {3, 4}) {
      EXPECT_EQ(t.width(kind, orient), t.width(kind, orient - 2));
      // Compares cell by cell, so the listing order has to repeat too, not just the shape.
      for (int cell = 1; cell <= 4; ++cell) {
        EXPECT_EQ(t.dx(kind, orient, cell), t.dx(kind, orient - 2, cell)) << kind << "/" << orient;
        EXPECT_EQ(t.dy(kind, orient, cell), t.dy(kind, orient - 2, cell)) << kind << "/" << orient;
      }
    }
  }
  // With width 2, the first two entries are the lowest cells of their columns, here column 2
  // before column 1.
  const std::vector<std::pair<int, int>> l3 = {{2, 3}, {1, 3}, {1, 2}, {1, 1}};
  for (int cell = 1; cell <= 4; ++cell) {
    EXPECT_EQ(t.dx(4, 3, cell), l3[static_cast<std::size_t>(cell - 1)].first);
    EXPECT_EQ(t.dy(4, 3, cell), l3[static_cast<std::size_t>(cell - 1)].second);
  }
  EXPECT_EQ(t.width(4, 3), 2);
  EXPECT_EQ(t.width(3, 1), 1);
  EXPECT_EQ(t.width(3, 2), 4);
  // Kind 2, orientation 3 keeps its place in the box: rows 2 and 3.
  EXPECT_EQ(cells_of(t, 2, 3), (Cells{{1, 2}, {2, 3}, {3, 2}, {2, 2}}));
}

}  // namespace
}  // namespace vx
