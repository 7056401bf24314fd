#include "pieces/selection.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {
// floor(n x random_unit()): 0..n-1.
int draw_whole(Console& con, int n) {
  const int whole = static_cast<int>(std::floor(n * con.random_unit()));
  return std::clamp(whole, 0, n - 1);
}

bool recently_seen(const RecentKinds& recent, int candidate) {
  return recent[0] == candidate || recent[1] == candidate || recent[2] == candidate;
}
}  // namespace

void choose_next_piece(Game& game) {
  GameState& s = game.state;
  Console& con = game.con;
  RecentKinds& recent = game.recent_kinds;
  // Base kinds 4 and 5 stand for kinds 4/6 and 5/7, their mirror images; no
  // base kind comes twice within four pieces in a row.
  int base = 0;
  do {
    base = 1 + draw_whole(con, 5);
    recent[3] = static_cast<std::int16_t>(base);
  } while (recently_seen(recent, base));
  recent[0] = recent[1];
  recent[1] = recent[2];
  recent[2] = recent[3];

  s.piece_kind = static_cast<std::int16_t>(base);
  if (base > 3 && draw_whole(con, 2) == 1) s.piece_kind = static_cast<std::int16_t>(base + 2);
  s.piece_col = 35;
  s.piece_row = 1;
  s.piece_orient = static_cast<std::int16_t>(1 + draw_whole(con, 4));
  s.piece_col = static_cast<std::int16_t>(draw_whole(con, 5) + s.piece_col + 1);
  // Dark grey would hardly show on black: a kind-4 piece is always red.
  do {
    s.piece_color = static_cast<std::int16_t>(s.piece_kind * (1 + draw_whole(con, 2)));
  } while (s.piece_color == 8);
}

}  // namespace vx
