#pragma once
// The high-score file "HIGHSCOR": ten lines of score, comma, quoted name, CR LF.

#include <string>
#include <string_view>

#include "app/game.h"
#include "scores/high_score_table.h"

namespace vx {

// Reads game.high_score_path into game.high_scores. A missing file is first
// created with the default table.
void load_high_scores(Game& game);

// Creates the file with ten entries of 0 and "_______".
void write_default_high_scores(Game& game);

// Writes the table to the file, replacing it whole.
void save_high_scores(Game& game);

}  // namespace vx
