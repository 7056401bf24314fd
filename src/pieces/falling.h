#pragma once
// The one test of the falling piece against the Board, and its landing.

#include "game/game.h"

namespace vx {

// probe 1 tests a tentative position (sets blocked); probe 0 is the entry
// check or the real fall step, which may end the game or land the piece.
void fall_step(Game& game, int probe);

}  // namespace vx
