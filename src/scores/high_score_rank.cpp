/*
 * Finds a score's rank, shifts the entries from there down to make room, and filters typed names
 * for storage.
 */
#include "scores/high_score_rank.h"

#include <utility>

#include "console/fields.h"

namespace vx {

namespace {
constexpr std::size_t kNameLength = 8;
}

int insert_rank(const HighScoreTable& table, std::int32_t score) {
  constexpr int kOut = HighScoreTable::kRanks + 1;
  if (score <= table.rank(HighScoreTable::kRanks).score) return kOut;
  for (int r = HighScoreTable::kRanks; r >= 1; --r) {
    if (table.rank(r).score > score) return r + 1;
  }
  return 1;
}

int place_high_score(HighScoreTable& table, std::int32_t score, std::string name) {
  int rank = insert_rank(table, score);
  if (rank > HighScoreTable::kRanks) return rank;
  // Works from rank 10 upward, so each entry is moved out before its slot is overwritten.
  for (int r = HighScoreTable::kRanks; r > rank; --r) table.rank(r) = std::move(table.rank(r - 1));
  table.rank(rank) = HighScoreEntry{score, std::move(name)};
  return rank;
}

std::string typed_high_score_name(std::string_view line) {
  std::string name;
  for (char c : string_field(line)) {
    // Counts only kept characters, so dropped quotes and control codes do not use up the eight.
    if (name.size() == kNameLength) break;
    auto code = static_cast<unsigned char>(c);
    if (code >= 32 && c != '"') name += c;
  }
  return name;
}

}  // namespace vx
