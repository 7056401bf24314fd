#include "screens/title.h"

#include <cmath>
#include <string>

#include "console/rounding.h"
#include "game/shape_data.h"
#include "screens/title_credit.h"

namespace vx {

namespace {

// 1..13 with equal chances.
int title_color(Console& con) { return 1 + static_cast<int>(std::floor(13.0 * con.random_unit())); }

int whole(double v) { return static_cast<int>(round_half_even(v)); }

struct Placement {
  int kind;
  int orient;
  double x;  // a whole number or a half
  int y;
};

// One piece falls from the top to rows 8 + y + dy, one row per step, to a
// rising run of tones. Every intermediate drawing is erased at once, so the
// picture is held for the terminal between the two passes.
void drop_piece(Game& game, const Placement& p) {
  Console& con = game.con;
  const ShapeTable& shapes = game.shapes;
  const int color = title_color(con);
  con.set_color(color, 0);
  const int last = 8 + p.y;
  for (int s = 0; s <= last; ++s) {
    con.play_tone(50.0 * color * (s + 1), 0.1);
    for (int j = 1; j <= 4; ++j) {
      con.locate(s + shapes.dy(p.kind, p.orient, j), whole(2.0 * (p.x + shapes.dx(p.kind, p.orient, j)) + 2.0));
      con.print_text(game.cell_glyph, true);
    }
    con.hold_frame();
    const std::string erase = s == last ? game.cell_glyph : std::string("  ");
    for (int j = 1; j <= 4; ++j) {
      con.locate(s + shapes.dy(p.kind, p.orient, j), whole(2.0 * (p.x + shapes.dx(p.kind, p.orient, j)) + 2.0));
      con.print_text(erase, true);
    }
  }
}

void draw_credit(Console& con) {
  con.set_color(7, 0);
  con.locate(20, 35);
  con.print_text("Adapted by", true);
  con.locate(21, 34);
  con.print_text(kTitleCreditName, true);
}

// The fourth letter: two diagonals of five cells between the other letters,
// one colour per step.
void draw_cross(Game& game) {
  Console& con = game.con;
  for (int n = 1; n <= 5; ++n) {
    con.locate(9 + n, 2 * n + 30);
    const int color = title_color(con);
    con.set_color(color, 0);
    con.print_text(game.cell_glyph, true);
    con.locate(15 - n, 2 * n + 30);
    con.print_text(game.cell_glyph, true);
    con.play_tone(200.0 * color, 0.1);
  }
}

}  // namespace

void show_title(Game& game) {
  ShapeDataReader reader;
  reader.restore(kTitleDataPosition);
  while (!reader.at_end()) {
    Placement p{};
    p.kind = whole(reader.read());
    if (reader.at_end()) break;
    p.orient = whole(reader.read());
    if (reader.at_end()) break;
    p.x = reader.read();
    if (reader.at_end()) break;
    p.y = whole(reader.read());
    drop_piece(game, p);
  }
  draw_credit(game.con);
  game.con.delay_seconds(1);
  draw_cross(game);
  game.con.delay_seconds(3);
}

}  // namespace vx
