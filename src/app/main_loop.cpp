#include "pieces/load_shapes.h"
#include "app/main_loop.h"

#include "app/game_loop.h"
#include "app/score_display.h"
#include "game/shape_table.h"
#include "scores/high_score_file.h"
#include "scores/new_entry.h"
#include "screens/instructions.h"
#include "screens/options.h"
#include "screens/title.h"

namespace vx {

void start_up(Game& game) {
  Console& con = game.con;
  con.set_text_mode();
  con.seed_random();
  // A missing file is created with the default table and then read.
  load_high_scores(game);
  game.cell_glyph = std::string(2, '\xB1');
  load_shapes(game.shapes);
  show_title(game);
  show_instructions(game);
}

bool game_over_sequence(Game& game) {
  Console& con = game.con;
  GameState& s = game.state;

  con.awaiting(Awaited::kNothing);
  // The falling sweep: 25 tones from 1000 Hz down to 400 Hz.
  for (int f = 1000; f >= 400; f -= 25) con.play_tone(f, 0.5);
  show_score_level(game);
  s.game_over = 0;
  // Only a score beating the tenth entry gets in; an equal one does not.
  if (s.score > game.high_scores.rank(HighScoreTable::kRanks).score) enter_new_high_score(game);

  con.set_color(7, 0);
  con.locate(11, 34);
  con.print_text(std::string(13, ' '), true);
  con.locate(12, 34);
  con.print_text("  GAME OVER  ", true);
  con.locate(13, 30);
  con.print_text(std::string(20, ' '), true);
  con.locate(14, 30);
  con.print_text("  PLAY AGAIN (Y/N)  ", true);
  con.locate(15, 30);
  con.print_text(std::string(20, ' '), true);

  // Only a key pressed after the panel is up answers the question.
  while (!con.poll_key().empty()) {
  }
  con.awaiting(Awaited::kYesNo);
  do {
    con.wait_key();
    game.key_text = con.poll_key();
  } while (game.key_text.empty());
  con.awaiting(Awaited::kNothing);
  return game.key_text == "Y" || game.key_text == "y";
}

void run_main_loop(Game& game) {
  for (;;) {
    run_options_screen(game);
    game.con.clear_screen();
    play_game(game);
    if (!game_over_sequence(game)) return;
  }
}

void run_program(Game& game) {
  start_up(game);
  run_main_loop(game);
}

}  // namespace vx
