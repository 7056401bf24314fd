#pragma once
// The landing award, the speed rule of each level and the level advance.

#include <cstdint>

#include "game/game.h"

namespace vx {

// Sets fall_polls (and from level 7 on junk_interval and junk_counter) for
// state.level, as at the start of a game.
void apply_speed_rule(GameState& state);

// Adds the award of the landing that fall_step is making to the score.
void add_landing_award(Game& game);

// Raises the level, changes the speed values and plays the fanfare.
void advance_level(Game& game);

}  // namespace vx
