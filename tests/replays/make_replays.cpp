// Plays the recorded games of this folder again and writes them down: for
// each, NAME.vxr (the recording, as `virxanel --record` writes it) and
// NAME.expect (its final score, level and screen). Run it by hand after a
// change to the game that rightly changes these games:
//
//   make_replays [FOLDER]        (the source folder by default)
//
// Each game runs on the in-memory machine in virtual time, through the
// title and the options, with a player that aims every piece at the best
// place it sees, until the game's goal is reached and Escape ends it; then
// a name for the table and no second game.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/session.h"
#include "console/keys.h"
#include "console/recording.h"
#include "game/board.h"
#include "game/game.h"
#include "game/shape_table.h"
#include "placement.h"
#include "replay_files.h"
#include "scores/high_score_format.h"

namespace vx {
namespace {

namespace fs = std::filesystem;


bool in_play(const Screen& screen) {
  return screen.cell(1, 29).ch == 0xC9 && screen.row_text(12).substr(35, 9) != "GAME OVER" &&
         screen.row_text(18).substr(0, 10) != "ENTER NAME";
}

// Aims each piece: turns it, moves it, then drops it, one key a few polls
// apart so that each is seen before the next.
class Aimer {
 public:
  void on_poll(TestMachine& m, const Game& game) {
    const GameState& s = game.state;
    if (s.score != score_ || s.piece_row < row_ || !planned_) plan(game);
    row_ = s.piece_row;
    // A move refused at the entry row ends the game: wait for the first fall.
    if (s.piece_row < 2 || ++polls_ % 8 != 0 || dropped_) return;
    std::string key = keys::kSpace;
    if (orient_ != 0 && ++presses_ < 12) {
      if (s.piece_orient != orient_) key = keys::kUp;
      else if (s.piece_col < col_) key = keys::kRight;
      else if (s.piece_col > col_) key = keys::kLeft;
    }
    dropped_ = key == keys::kSpace;
    m.push_key(key);
  }
  int landings() const { return landings_; }

 private:
  void plan(const Game& game) {
    const GameState& s = game.state;
    if (planned_) ++landings_;
    planned_ = true;
    dropped_ = false;
    score_ = s.score;
    presses_ = 0;
    orient_ = 0;
    std::optional<int> best;
    for (int orient = 1; orient <= 4; ++orient)
      for (int col = kFirstColumn - 1; col + game.shapes.width(s.piece_kind, orient) <= kLastColumn; ++col)
        if (const auto value = placement_value(game, orient, col); value && (!best || *value > *best)) {
          best = value;
          orient_ = orient;
          col_ = col;
        }
  }

  bool planned_ = false;
  bool dropped_ = false;
  std::int32_t score_ = -1;
  int row_ = 0;
  long polls_ = 0;
  int orient_ = 0;
  int col_ = 0;
  int presses_ = 0;
  int landings_ = 0;
};

struct RecordedGame {
  const char* name;
  std::uint64_t seed;
  const char* options;  // level, junk rows, erase, and the key that goes on
  std::optional<HighScoreTable> start_table;  // none: no HIGHSCOR yet
  std::function<bool(const Game&, const Aimer&)> done;  // Escape once this holds
  const char* player;
};

HighScoreTable old_table() {
  HighScoreTable t;
  const char* names[] = {"ADA", "BORIS", "CLEO", "DMITRI", "EVE", "FINN", "GRETA", "HUGO", "IDA", "JONAS"};
  const std::int32_t scores[] = {90000, 60000, 40000, 25000, 15000, 9000, 5000, 3000, 1500, 700};
  for (int r = 1; r <= HighScoreTable::kRanks; ++r) t.rank(r) = {scores[r - 1], names[r - 1]};
  return t;
}

bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool make(const RecordedGame& recorded, const fs::path& folder) {
  std::string recording;
  Recorder recorder([&recording](std::string_view line) { recording += line; });
  PollingMachine played(recorded.seed);
  if (recorded.start_table) played.files["HIGHSCOR"] = format_high_scores(*recorded.start_table);
  SessionPlan plan;
  plan.recorder = &recorder;
  Session session(played, std::move(plan));
  const Console& con = session.console();
  const Game& game = session.game();

  Aimer aimer;
  bool ended = false;
  played.on_poll = [&] {
    if (ended || !in_play(con.screen())) return;
    if (recorded.done(game, aimer)) {
      ended = true;
      played.push_key(keys::kEscape);
      return;
    }
    aimer.on_poll(played, game);
  };
  // The key that leaves the instructions page is the first of the answers.
  played.when_waiting(std::string(1, recorded.options[0]));
  played.type(recorded.options + 1);
  const std::string player = recorded.player;
  played.when_shown("ENTER NAME (8 LETTERS)", player.substr(0, 1));
  played.type(player.substr(1) + "\r");
  played.when_waiting("n");
  played.stop_at_tick(18LL * 3600 * 2);
  try {
    session.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", recorded.name, e.what());
    return false;
  }
  if (!played.script_done()) {
    std::fprintf(stderr, "%s: the game ended before its script\n", recorded.name);
    return false;
  }
  const Expectation expect = expectation_of(con.screen(), game.state.score, game.state.level);
  const fs::path base = folder / recorded.name;
  if (!write_text(base.string() + ".vxr", recording) ||
      !write_text(base.string() + ".expect", format_expectation(expect))) {
    std::fprintf(stderr, "%s: cannot write into %s\n", recorded.name, folder.string().c_str());
    return false;
  }
  std::printf("%s: score %ld, level %d (from %d, junk %d), %d landings, %zu bytes\n", recorded.name, expect.score,
              expect.level, game.settings.level, game.settings.junk_rows, aimer.landings(), recording.size());
  return true;
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  using namespace vx;
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(VX_REPLAY_DIR);
  const RecordedGame games[] = {
      {"level_advance", 31, "1\r0\rn\r\r", std::nullopt,
       [](const Game& g, const Aimer&) { return g.state.level > g.settings.level; }, "CLIMBER"},
      {"junk_rows", 47, "2\r5\rn\r\r", std::nullopt,
       [](const Game&, const Aimer& a) { return a.landings() >= 12; }, "DIGGER"},
      {"high_score_name", 58, "3\r0\rn\r\r", old_table(),
       [](const Game& g, const Aimer&) { return g.state.score > 3500; }, "ZOE"},
  };
  bool ok = true;
  for (const RecordedGame& g : games) ok = make(g, folder) && ok;
  return ok ? 0 : 1;
}
