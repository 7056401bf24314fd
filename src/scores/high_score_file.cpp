#include "scores/high_score_file.h"

#include <optional>

#include "scores/high_score_format.h"
#include "scores/high_score_rank.h"

namespace vx {

namespace {

// The player hears of each problem once, after the terminal is given back.
void note_problem(Game& game, const std::string& text) {
  for (const std::string& known : game.high_score_problems)
    if (known == text) return;
  game.high_score_problems.push_back(text);
}

// Updates the file with the bytes `update` works out from what it holds
// now, and tells the player what went wrong.
void update_table(Game& game, const FileUpdate& update) {
  if (game.high_score_file_left_alone) return;  // said once, when it was found
  std::string reason;
  if (!game.con.update_file(Game::kHighScoreFile, update, reason)) {
    note_problem(game, "could not save high scores to " + game.high_score_place + ": " + reason);
  } else if (!reason.empty()) {
    // The new table is kept in the file's journal; the next reading of
    // the file writes it out.
    note_problem(game, "could not finish saving high scores to " + game.high_score_place + " (" + reason +
                           "): they are kept in it, and the next start finishes the save");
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

void write_default_high_scores(Game& game) {
  update_table(game, [](const StoredFile& now) -> std::optional<std::string> {
    if (now.status != StoredFile::Status::kMissing) return std::nullopt;
    return format_high_scores(HighScoreTable{});
  });
}

void save_high_scores(Game& game, const HighScoreEntry& entry) {
  update_table(game, [&entry](const StoredFile& now) -> std::optional<std::string> {
    HighScoreTable table;
    if (now.status == StoredFile::Status::kRead) {
      int readable = 0;
      table = parse_high_scores(now.bytes, readable, now.cut);
    }
    if (place_high_score(table, entry.score, entry.name) > HighScoreTable::kRanks) return std::nullopt;
    return format_high_scores(table);
  });
}

}  // namespace vx
