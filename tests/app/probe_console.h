#pragma once
// A TestConsole that lets a test look at the game whenever it looks for
// keys. During play it looks only in the passes of a fall interval, where the
// Board and the falling piece are at rest between two events.

#include <functional>
#include <string>

#include "game/game.h"
#include "test_console.h"

namespace vx {

class ProbeConsole : public TestConsole {
 public:
  using TestConsole::TestConsole;

  // Called whenever the game looks for keys (not again from inside itself);
  // may push a key for that look to find.
  std::function<void(ProbeConsole&)> on_poll;

  bool has_probe() const override { return static_cast<bool>(on_poll); }
  void probe() override {
    if (inside_) return;
    inside_ = true;
    on_poll(*this);
    inside_ = false;
  }

 private:
  bool inside_ = false;
};

// Every cell of the falling piece lies in the well's columns.
inline bool piece_inside_columns(const Game& game) {
  const GameState& s = game.state;
  for (int cell = 1; cell <= 4; ++cell) {
    const int col = s.piece_col + game.shapes.dx(s.piece_kind, s.piece_orient, cell);
    if (col < kFirstColumn || col > kLastColumn) return false;
  }
  return true;
}

// RowFill counts the occupied cells of rows 1..20; the floor rows are full
// and counted 0. Returns what is wrong, or "" when all holds.
inline std::string board_problem(const Game& game) {
  for (int row = kFirstRow; row < kFloorRow; ++row) {
    int count = 0;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) count += game.board.at(col, row) != 0;
    if (count != game.row_fill(row))
      return "row " + std::to_string(row) + " has " + std::to_string(count) + " cells, RowFill " +
             std::to_string(game.row_fill(row));
  }
  for (int row = kFloorRow; row <= kLastRow; ++row) {
    for (int col = kFirstColumn; col <= kLastColumn; ++col)
      if (game.board.at(col, row) == 0) return "floor row " + std::to_string(row) + " has a hole";
    if (game.row_fill(row) != 0) return "floor row " + std::to_string(row) + " is counted";
  }
  return "";
}

inline int occupied_cells(const Game& game, int first_row, int last_row) {
  int count = 0;
  for (int row = first_row; row <= last_row; ++row)
    for (int col = kFirstColumn; col <= kLastColumn; ++col) count += game.board.at(col, row) != 0;
  return count;
}

}  // namespace vx
