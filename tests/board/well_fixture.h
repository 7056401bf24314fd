#pragma once
// A game on a TestConsole with the shapes loaded and an empty well, and small
// helpers to lay rows, place the falling piece and read the results.

#include <string>
#include <string_view>
#include <vector>

#include "pieces/load_shapes.h"
#include "board/reset_board.h"
#include "game/game.h"
#include "game/board.h"
#include "game/shape_table.h"
#include "test_console.h"

namespace vx::testing {

template <class Con = TestConsole>
struct BasicWell {
  Con con;
  Game game{con};

  BasicWell() {
    load_shapes(game.shapes);
    reset_board(game.board, game.row_fill);
  }

  // Lays Board row `row` from ten characters for columns 35..44: '.' is
  // empty, a digit or a..f is that colour (a = 10); RowFill follows.
  void lay(int row, std::string_view cells) {
    int count = 0;
    for (int i = 0; i < kWellWidth; ++i) {
      const char ch = cells[static_cast<std::size_t>(i)];
      const int colour = ch == '.' ? 0 : (ch >= 'a' ? ch - 'a' + 10 : ch - '0');
      game.board.at(kFirstColumn + i, row) = static_cast<std::int16_t>(colour);
      count += colour != 0 ? 1 : 0;
    }
    game.row_fill(row) = static_cast<std::int16_t>(count);
  }

  // Board row `row` in the notation of lay().
  std::string row(int r) const {
    std::string out;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) {
      const int v = game.board.at(col, r);
      out += v == 0 ? '.' : static_cast<char>(v >= 10 ? 'a' + v - 10 : '0' + v);
    }
    return out;
  }

  // Rows 1..20 whose RowFill does not match the cells, as "row:count/cells".
  std::string fill_mismatches() const {
    std::string out;
    for (int r = 1; r <= 20; ++r) {
      int count = 0;
      for (int col = kFirstColumn; col <= kLastColumn; ++col) count += game.board.at(col, r) != 0 ? 1 : 0;
      if (count != game.row_fill(r))
        out += std::to_string(r) + ":" + std::to_string(game.row_fill(r)) + "/" + std::to_string(count) + " ";
    }
    return out;
  }

  void piece(int kind, int orient, int col, int row, int colour = 2) {
    GameState& s = game.state;
    s.piece_kind = static_cast<std::int16_t>(kind);
    s.piece_orient = static_cast<std::int16_t>(orient);
    s.piece_col = static_cast<std::int16_t>(col);
    s.piece_row = static_cast<std::int16_t>(row);
    s.piece_color = static_cast<std::int16_t>(colour);
  }

  std::vector<double> tone_freqs() const {
    std::vector<double> out;
    for (const auto& t : con.tones()) out.push_back(t.freq_hz);
    return out;
  }
};

using Well = BasicWell<>;

// freq, freq + step, ... while not past `last` (step may be negative).
inline std::vector<double> tone_run(int first, int last, int step) {
  std::vector<double> out;
  for (int f = first; step > 0 ? f <= last : f >= last; f += step) out.push_back(f);
  return out;
}

inline std::vector<double> concat(std::vector<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vx::testing
