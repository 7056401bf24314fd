#include "scores/high_score_file.h"

#include "scores/high_score_format.h"

namespace vx {

namespace {

// The player hears of the first problem only, once the terminal is given back.
void note_problem(Game& game, const std::string& text) {
  if (game.high_score_problem.empty()) game.high_score_problem = text;
}

void write_table(Game& game, const HighScoreTable& table) {
  std::string reason;
  if (!game.con.replace_file(game.high_score_path, format_high_scores(table), reason)) {
    note_problem(game, "could not save high scores to " + game.high_score_path + ": " + reason);
  }
}

}  // namespace

void load_high_scores(Game& game) {
  StoredFile file = game.con.read_file(game.high_score_path);
  if (file.status == StoredFile::Status::kMissing) {
    // The start-up recovery: create the default file and open it again.
    write_default_high_scores(game);
    file = game.con.read_file(game.high_score_path);
  }
  switch (file.status) {
    case StoredFile::Status::kRead: {
      int readable = 0;
      game.high_scores = parse_high_scores(file.bytes, readable, file.cut);
      if (readable < HighScoreTable::kRanks) {
        // The file stays as it is until a new high score replaces it.
        note_problem(game, "only " + std::to_string(readable) + " of the 10 high scores in " + game.high_score_path +
                               " could be read; the others start empty");
      }
      break;
    }
    case StoredFile::Status::kMissing:
      // Creating it failed, and that failure has been noted.
      game.high_scores = HighScoreTable{};
      note_problem(game, "could not create " + game.high_score_path);
      break;
    case StoredFile::Status::kFailed:
      game.high_scores = HighScoreTable{};
      note_problem(game, "could not read high scores from " + game.high_score_path + ": " + file.reason);
      break;
  }
}

void write_default_high_scores(Game& game) { write_table(game, HighScoreTable{}); }

void save_high_scores(Game& game) { write_table(game, game.high_scores); }

}  // namespace vx
