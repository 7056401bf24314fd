#include "scores/table_display.h"

namespace vx {

void draw_high_score_table(Game& game) {
  Console& con = game.con;
  con.locate(4, 7);
  con.set_color(12, 0);
  con.print_text("HIGH SCORES", true);
  for (int rank = 1; rank <= HighScoreTable::kRanks; ++rank) {
    const HighScoreEntry& entry = game.high_scores.rank(rank);
    con.set_color(4, 0);
    con.locate(5 + rank, 1);
    con.print_number(entry.score, true);
    con.set_color(9, 0);
    con.locate(5 + rank, 12);
    con.print_text(entry.name, false);
    // Blanks what is left of a longer name drawn here before.
    con.print_text("        ", true);
  }
}

}  // namespace vx
