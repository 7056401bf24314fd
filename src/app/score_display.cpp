#include "app/score_display.h"

namespace vx {

// Each label is eight characters, so the number's sign position is column 9.
// Nothing is blanked first: within a game neither value ever shrinks, and the
// screen is cleared before every game.
void show_score_level(Game& game) {
  Console& con = game.con;
  con.set_color(7, 0);
  con.locate(1, 1);
  con.print_text("SCORE = ", false);
  con.print_number(game.state.score, true);
  con.locate(2, 1);
  con.print_text("LEVEL = ", false);
  con.print_number(game.state.level, true);
}

}  // namespace vx
