#include "scores/high_score_file.h"

#include "scores/high_score_format.h"

namespace vx {

namespace {

// The player hears of each problem once, after the terminal is given back.
void note_problem(Game& game, const std::string& text) {
  for (const std::string& known : game.high_score_problems)
    if (known == text) return;
  game.high_score_problems.push_back(text);
}

void write_table(Game& game, const HighScoreTable& table) {
  if (game.high_score_file_left_alone) return;  // said once, when it was found
  std::string reason;
  if (!game.con.replace_file(Game::kHighScoreFile, format_high_scores(table), reason)) {
    note_problem(game, "could not save high scores to " + game.high_score_place + ": " + reason);
  }
}

}  // namespace

void load_high_scores(Game& game) {
  StoredFile file = game.con.read_file(Game::kHighScoreFile);
  const std::size_t problems_before = game.high_score_problems.size();
  if (file.status == StoredFile::Status::kMissing) {
    // The start-up recovery: create the default file and open it again.
    write_default_high_scores(game);
    file = game.con.read_file(Game::kHighScoreFile);
  }
  switch (file.status) {
    case StoredFile::Status::kRead: {
      int readable = 0;
      game.high_scores = parse_high_scores(file.bytes, readable, file.cut);
      if (readable < HighScoreTable::kRanks) {
        // The file stays as it is until a new high score replaces it.
        note_problem(game, "only " + std::to_string(readable) + " of the 10 high scores in " + game.high_score_place +
                               " could be read; the others start empty");
      }
      break;
    }
    case StoredFile::Status::kMissing:
      // Creating it failed; that failure has been noted, unless the file
      // went missing again after it was made.
      game.high_scores = HighScoreTable{};
      if (game.high_score_problems.size() == problems_before)
        note_problem(game, "could not create " + game.high_score_place);
      break;
    case StoredFile::Status::kFailed:
      game.high_scores = HighScoreTable{};
      if (file.symbolic_link) {
        // Whatever it points to is none of the game's business.
        game.high_score_file_left_alone = true;
        note_problem(game, game.high_score_place + " is a symbolic link and is left alone; no high score is saved");
      } else {
        note_problem(game, "could not read high scores from " + game.high_score_place + ": " + file.reason);
      }
      break;
  }
}

void write_default_high_scores(Game& game) { write_table(game, HighScoreTable{}); }

void save_high_scores(Game& game) { write_table(game, game.high_scores); }

}  // namespace vx
