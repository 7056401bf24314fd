#include "board/reset_board.h"
#include "app/game_loop.h"

#include "app/score_display.h"
#include "game/board.h"
#include "board/well_frame.h"
#include "board/junk.h"
#include "board/scoring.h"
#include "pieces/control.h"
#include "pieces/falling.h"
#include "pieces/piece_drawing.h"
#include "pieces/selection.h"
#include "scores/table_display.h"

namespace vx {

namespace {

// Junk cells are sparser in the rows laid at the start of a game.
constexpr std::int16_t kInitialJunkDensity = 4;
constexpr std::int16_t kJunkDensity = 6;

enum class LevelEnd { kGameOver, kRestart };

// Empties the well, draws it and lays the initial junk rows. Every landing
// scores, so a score of 0 means the game is just starting: a restarted level
// gets no junk rows.
void start_level(Game& game) {
  GameState& s = game.state;
  s.drop_requested = 0;
  s.piece_landed = 0;
  reset_board(game.board, game.row_fill);
  s.level_up = 0;
  draw_frame(game);
  if (s.score == 0 && game.settings.junk_rows > 0) {
    s.junk_density = kInitialJunkDensity;
    for (int i = 0; i < game.settings.junk_rows; ++i) lay_junk_row(game);
  }
  s.junk_density = kJunkDensity;
  draw_high_score_table(game);
}

// Brings in pieces one after another until the game ends or a level advance
// asks for an empty well.
LevelEnd play_level(Game& game) {
  GameState& s = game.state;
  for (;;) {
    choose_next_piece(game);
    show_score_level(game);
    // The entry check may end the game or land the piece at once; either
    // way the piece is drawn and gets one fall interval first.
    fall_step(game, 0);
    for (;;) {
      s.draw_mode = 1;
      draw_piece(game);
      control_loop(game);
      if (s.escape_pressed != 0) {
        // Given up: the piece stays drawn where it is, nothing lands.
        s.escape_pressed = 0;
        return LevelEnd::kGameOver;
      }
      fall_step(game, 0);
      if (s.game_over != 0) return LevelEnd::kGameOver;
      if (s.level_up != 0 && game.settings.keep_screen == 0) return LevelEnd::kRestart;
      if (s.piece_landed != 0) {
        s.piece_landed = 0;
        break;
      }
      s.draw_mode = 0;
      draw_piece(game);
      ++s.piece_row;
    }
  }
}

}  // namespace

void play_game(Game& game) {
  GameState& s = game.state;
  s = GameState{};
  s.level = game.settings.level;
  s.level_clears = 0;
  s.score = 0;
  s.junk_interval = 0;
  apply_speed_rule(s);
  game.con.awaiting(Awaited::kPlay);
  do {
    start_level(game);
  } while (play_level(game) == LevelEnd::kRestart);
}

}  // namespace vx
