#pragma once
// One game, piece by piece, from set-up until it is over or abandoned.

#include "game/game.h"

namespace vx {

void play_game(Game& game);

}  // namespace vx
