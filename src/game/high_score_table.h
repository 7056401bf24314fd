#pragma once
// The ten best scores with their players' names, rank 1 (highest) first.

#include <array>
#include <cstdint>
#include <string>

namespace vx {

struct HighScoreEntry {
  std::int32_t score = 0;
  std::string name = "_______";  // CP437 bytes
  friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

struct HighScoreTable {
  static constexpr int kRanks = 10;
  std::array<HighScoreEntry, kRanks> entries{};  // entries[0] is rank 1
  HighScoreEntry& rank(int r) { return entries[r - 1]; }
  const HighScoreEntry& rank(int r) const { return entries[r - 1]; }
  friend bool operator==(const HighScoreTable&, const HighScoreTable&) = default;
};

}  // namespace vx
