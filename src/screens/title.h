#pragma once
// The animated title: pieces falling into the letters of the name.

#include "game/game.h"

namespace vx {

void show_title(Game& game);

}  // namespace vx
