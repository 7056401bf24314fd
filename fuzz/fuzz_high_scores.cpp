// The high-score file reader fed any bytes: it must never crash, must report
// between 0 and 10 readable records, and what it reads must survive a save
// and a load unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/high_score_format.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A name as the writer stores it: without the bytes that cannot stand
// inside a quoted name.
std::string storable(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != '"' && c != '\x1a') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool cut : {false, true}) {
    int readable = -1;
    const vx::HighScoreTable table = vx::parse_high_scores(bytes, readable, cut);
    check(readable >= 0 && readable <= vx::HighScoreTable::kRanks);

    // Saving the table and reading it back gives the same table, every
    // record readable.
    const std::string saved = vx::format_high_scores(table);
    int again = -1;
    const vx::HighScoreTable reloaded = vx::parse_high_scores(saved, again);
    check(again == vx::HighScoreTable::kRanks);
    for (int r = 1; r <= vx::HighScoreTable::kRanks; ++r) {
      check(reloaded.rank(r).score == table.rank(r).score);
      check(reloaded.rank(r).name == storable(table.rank(r).name));
    }
    check(vx::format_high_scores(reloaded) == saved);
  }
  return 0;
}
