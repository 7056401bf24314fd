#include "scores/new_entry.h"

#include "scores/high_score_file.h"
#include "scores/high_score_rank.h"
#include "scores/table_display.h"

namespace vx {

void enter_new_high_score(Game& game) {
  Console& con = game.con;
  // The name comes later; nothing shows the table until it is known.
  int rank = place_high_score(game.high_scores, game.state.score, std::string());
  if (rank > HighScoreTable::kRanks) return;

  con.set_color(7, 0);
  con.delay_seconds(2);
  // Keys pressed at the end of play or during the pause are not a name.
  while (!con.poll_key().empty()) {
  }
  con.locate(18, 1);
  con.print_text("ENTER NAME (8 LETTERS)", true);
  con.locate(19, 1);
  con.awaiting(Awaited::kName);
  std::string line = con.read_line("");
  con.awaiting(Awaited::kNothing);

  game.high_scores.rank(rank).name = typed_high_score_name(line);
  draw_high_score_table(game);
  save_high_scores(game, game.high_scores.rank(rank));
}

}  // namespace vx
