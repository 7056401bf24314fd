#pragma once
// The high-score file "HIGHSCOR": ten lines of score, comma, quoted name, CR LF.
//
// No high score is ever lost: the file is replaced whole or not at all, and
// when it cannot be read or written the game goes on with the table in memory.
// The table in memory is the one the game shows; a new score goes into the
// table the file holds when it is saved, read again then, so that two copies
// of the game that save at once each keep the other's score.
// Each problem is kept once in game.high_score_problems, for the player to
// read once the terminal has been given back: a failed save as well as the
// failed reading before it. A symbolic link at the file's name is left alone,
// neither read nor written, and said once.

#include <string>
#include <string_view>

#include "game/game.h"
#include "game/high_score_table.h"

namespace vx {

// Reads the high-score file into game.high_scores. A missing file is first
// created with the default table. Records that cannot be read leave the
// default entry at their rank and the file as it is; a file that cannot be
// read at all (a directory, no permission, a symbolic link) leaves the
// default table.
void load_high_scores(Game& game);

// Creates the file with ten entries of 0 and "_______", where it is still
// missing (another copy of the game may have made it meanwhile).
void write_default_high_scores(Game& game);

// Saves `entry`, just placed in game.high_scores, to the file: it goes into
// the table the file holds now, as place_high_score puts a new score in,
// and the file is replaced whole with that table. Where the file is missing
// now, the table is the default one; a score that no longer beats the
// file's tenth leaves the file as it is.
void save_high_scores(Game& game, const HighScoreEntry& entry);

}  // namespace vx
