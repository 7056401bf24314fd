#pragma once
// Where a new score stands in the table, and how it is put there.

#include <cstdint>
#include <string>
#include <string_view>

#include "game/high_score_table.h"

namespace vx {

// The rank 1..10 that `score` takes: scanning up from rank 10, it stops below
// the first entry with a greater score, so a new score stands above every
// equal one. A score that does not beat rank 10 gets kRanks + 1: it does not
// enter the table.
int insert_rank(const HighScoreTable& table, std::int32_t score);

// Moves the entries from the new score's rank down by one (the former rank 10
// drops out) and puts `score` with `name` at that rank. Returns the rank, or
// kRanks + 1 and leaves the table alone when the score does not enter.
int place_high_score(HighScoreTable& table, std::int32_t score, std::string name);

// The name to store for a typed line: its first string field without the
// characters that a name cannot hold in the file (double quotes and control
// codes), cut to its first 8 characters.
std::string typed_high_score_name(std::string_view line);

}  // namespace vx
