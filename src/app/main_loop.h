#pragma once
// Start-up, the main loop and the game-over sequence.

#include "game/game.h"

namespace vx {

// Everything the program does once per run before the first options screen.
void start_up(Game& game);

// Options, game and game-over sequence, for as long as the player answers Y.
void run_main_loop(Game& game);

// The falling sweep, the score, a new high score and the PLAY AGAIN panel;
// returns true when the player answered Y or y.
bool game_over_sequence(Game& game);

// The whole run: start-up, then the main loop.
void run_program(Game& game);

}  // namespace vx
