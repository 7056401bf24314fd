// Loading and saving the high-score table, on the in-memory storage of the
// test machine. What only a real disk can show (directories, pipes, links,
// permissions, crashes) is tested with vx::posix in tests/machines/posix.

#include "scores/high_score_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "scores/high_score_format.h"
#include "scores/high_score_rank.h"
#include "temp_folder.h"
#include "test_console.h"

namespace vx {
namespace {

using Fault = TestMachine::StorageFault;
using Lines = std::vector<std::string>;

std::string default_file() {
  std::string bytes;
  for (int i = 0; i < 10; ++i) bytes += "0,\"_______\"\r\n";
  return bytes;
}

HighScoreTable sample_table(const std::string& tag = "P") {
  HighScoreTable table;
  for (int r = 1; r <= 10; ++r) table.rank(r) = {1100 - 100 * r, tag + std::to_string(r)};
  return table;
}

struct ScoresFixture : ::testing::Test {
  TestConsole con;
  Game game{con};
  const std::string path = Game::kHighScoreFile;  // the name the game keeps it under
  // What the storage holds under the high-score name ("" when nothing).
  std::string stored() const {
    const auto it = con.files.find(path);
    return it == con.files.end() ? std::string() : it->second;
  }
};

using LoadHighScores = ScoresFixture;

TEST_F(LoadHighScores, MissingFileIsCreatedAsTheDefault130Bytes) {
  game.high_scores = sample_table();  // whatever was there is replaced
  load_high_scores(game);
  EXPECT_EQ(stored(), default_file());
  EXPECT_EQ(stored().size(), 130u);
  EXPECT_EQ(con.files.size(), 1u);
  EXPECT_EQ(con.replacements(), 1);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  EXPECT_EQ(game.high_score_problems, Lines{});
}

TEST_F(LoadHighScores, AWholeFileLoadsAndIsLeftAsItIs) {
  const std::string bytes = "1250,\"ANN\"\r\n  900,  \"A, B \"\r\n" + default_file().substr(0, 13 * 7) + "5,\"\"";
  con.files[path] = bytes;
  load_high_scores(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{1250, "ANN"}));
  EXPECT_EQ(game.high_scores.rank(2), (HighScoreEntry{900, "A, B "}));
  EXPECT_EQ(game.high_scores.rank(10), (HighScoreEntry{5, ""}));
  EXPECT_EQ(game.high_score_problems, Lines{});
  EXPECT_EQ(stored(), bytes);
  EXPECT_EQ(con.replacements(), 0);
}

TEST_F(LoadHighScores, DamagedFileKeepsItsReadableRecordsAndIsNotRewritten) {
  const std::string bytes = "300,\"ANN\"\r\n200,\"BOB\"\r\n1e99999,\"BAD\"\r\n100,\"CY\"\r\n";
  con.files[path] = bytes;
  load_high_scores(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{300, "ANN"}));
  EXPECT_EQ(game.high_scores.rank(2), (HighScoreEntry{200, "BOB"}));
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(game.high_scores.rank(r), HighScoreEntry{}) << r;
  EXPECT_EQ(game.high_score_problems,
            Lines{"only 2 of the 10 high scores in " + path + " could be read; the others start empty"});
  EXPECT_EQ(stored(), bytes);
  EXPECT_EQ(con.replacements(), 0);
  // The next save writes the whole table.
  place_high_score(game.high_scores, 250, "NEW");
  save_high_scores(game, {250, "NEW"});
  int readable = 0;
  EXPECT_EQ(parse_high_scores(stored(), readable), game.high_scores);
  EXPECT_EQ(readable, 10);
}

// A file that is there but cannot be read (a directory or a pipe of that
// name, no permission): its scores were never loaded, so no save replaces it,
// and the player hears of the score that could not be saved as well.
TEST_F(LoadHighScores, AnUnreadableFileGivesTheDefaultTableIsNeverReplacedAndBothProblemsAreTold) {
  const std::string bytes = format_high_scores(sample_table("KEEP"));
  con.files[path] = bytes;
  con.fail_storage(Fault::kUnreadable);
  game.high_scores = sample_table();
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  const std::string read = "could not read high scores from " + path + ": Permission denied";
  EXPECT_EQ(game.high_score_problems, Lines{read});
  game.high_scores.rank(1) = {10, "NEW"};
  const std::string saved = "could not save high scores to " + path + ": Permission denied";
  for (int save = 0; save < 2; ++save) {  // the same failure twice is told once
    save_high_scores(game, game.high_scores.rank(1));
    EXPECT_EQ(game.high_score_problems, (Lines{read, saved}));
  }
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{10, "NEW"}));
  EXPECT_EQ(stored(), bytes);
  EXPECT_EQ(con.replacements(), 0);
}

// A symbolic link is said once and then left alone: the game plays with the
// default table and no save tries the link again.
TEST_F(LoadHighScores, ASymbolicLinkIsToldOnceAndNeverWritten) {
  con.fail_storage(Fault::kSymbolicLink);
  game.high_scores = sample_table();
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  const Lines told = {path + " is a symbolic link and is left alone; no high score is saved"};
  EXPECT_EQ(game.high_score_problems, told);
  game.high_scores.rank(1) = {10, "NEW"};
  save_high_scores(game, game.high_scores.rank(1));
  EXPECT_EQ(game.high_score_problems, told);
  EXPECT_EQ(con.replacements(), 0);
  EXPECT_TRUE(con.files.empty());
}

TEST_F(LoadHighScores, AHugeFileIsReadOnlyAsFarAsTenRecordsCanNeed) {
  // A whole table at the start of a file far past the read limit.
  con.files[path] = format_high_scores(sample_table()) + std::string(Machine::kReadLimit * 2, 'x');
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, sample_table());
  EXPECT_EQ(game.high_score_problems, Lines{});

  // A name that runs past the limit is not taken cut short.
  con.files[path] = "5,\"" + std::string(Machine::kReadLimit * 2, 'N') + "\"\r\n";
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  EXPECT_EQ(game.high_score_problems,
            Lines{"only 0 of the 10 high scores in " + path + " could be read; the others start empty"});
  EXPECT_EQ(con.replacements(), 0);
}

// Whatever stops the missing file from being made, the game goes on with the
// default table and the player hears why, in one line.
TEST_F(LoadHighScores, CreatingTheMissingFileCanFailAndTheGameGoesOn) {
  const struct {
    Fault fault;
    const char* reason;
  } cases[] = {
      {Fault::kMissingFolder, "No such file or directory"},
      {Fault::kFullDisk, "No space left on device"},
      {Fault::kShortWrite, "Input/output error"},
      {Fault::kRefusedRename, "Operation not permitted"},
  };
  for (const auto& c : cases) {
    TestConsole console;
    Game g(console);
    console.fail_storage(c.fault);
    g.high_scores = sample_table();
    load_high_scores(g);
    EXPECT_EQ(g.high_scores, HighScoreTable{}) << c.reason;
    EXPECT_EQ(g.high_score_problems, Lines{"could not save high scores to " + g.high_score_place + ": " + c.reason});
    EXPECT_TRUE(console.files.empty()) << c.reason;
  }
}

// On a real disk, through load and save as the game runs them: what the
// player is told, a line each, and what is left on the disk.
TEST(HighScoresOnDisk, EachProblemIsToldAndWhatMayNotBeWrittenIsLeftAlone) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    // False where the system cannot make it (a link, under wine).
    bool (*prepare)(const testing::TempFolder&);
    std::vector<std::string> told;  // "P" stands for the file's path
  } cases[] = {
      {"a directory",
       [](const testing::TempFolder& d) { return fs::create_directory(d.file("HIGHSCOR")); },
       {"could not read high scores from P: Is a directory", "could not save high scores to P: Is a directory"}},
      {"a link to a private file",
       [](const testing::TempFolder& d) {
         testing::write_bytes(d.file("private"), "secret\r\n");
         ::chmod(d.file("private").c_str(), 0600);
         std::error_code error;
         fs::create_symlink(d.file("private"), d.file("HIGHSCOR"), error);
         return !error && fs::is_symlink(d.file("HIGHSCOR"));
       },
       {"P is a symbolic link and is left alone; no high score is saved"}},
      {"a read-only file",
       [](const testing::TempFolder& d) {
         testing::write_bytes(d.file("HIGHSCOR"), format_high_scores(sample_table("RO")));
         return ::chmod(d.file("HIGHSCOR").c_str(), 0444) == 0;
       },
       {"could not save high scores to P: the file is read-only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    if (!c.prepare(dir)) {
      std::printf("not tried here: %s\n", c.what);
      continue;
    }
    // Every entry of the folder with its bytes, or where it points.
    const auto listing = [&dir] {
      std::vector<std::pair<std::string, std::string>> out;
      for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string content = e.is_symlink()        ? fs::read_symlink(e).string()
                                    : e.is_regular_file() ? testing::read_bytes(e.path().string())
                                                          : "(folder)";
        out.emplace_back(e.path().filename().string(), content);
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    const auto before = listing();
    TestConsole con;
    con.real_folder = dir.path().string();
    Game game(con);
    game.high_score_place = dir.file("HIGHSCOR");
    load_high_scores(game);
    game.high_scores.rank(1) = {99999, "NEW"};
    save_high_scores(game, game.high_scores.rank(1));
    std::vector<std::string> told;
    for (std::string line : c.told) told.push_back(line.replace(line.find('P'), 1, game.high_score_place));
    EXPECT_EQ(game.high_score_problems, told);
    EXPECT_EQ(listing(), before);
  }
}

using SaveHighScores = ScoresFixture;

TEST_F(SaveHighScores, WritesTheTableByteForByte) {
  con.files[path] = default_file();
  game.high_scores.rank(1) = {1250, "ANN"};
  save_high_scores(game, game.high_scores.rank(1));
  const std::string bytes = stored();
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x31\x32\x35\x30\x2C\x22\x41\x4E\x4E\x22\x0D\x0A", 12));
  EXPECT_EQ(bytes.substr(12), default_file().substr(0, 13 * 9));
  EXPECT_EQ(game.high_score_problems, Lines{});
  EXPECT_EQ(con.files.size(), 1u);
  EXPECT_EQ(con.replacements(), 1);
}

TEST_F(SaveHighScores, FailuresKeepTheTableInMemoryAndReportEachOnce) {
  const struct {
    Fault fault;
    bool file_there;  // an old file stands there, and must stay as it was
    const char* reason;
  } cases[] = {
      {Fault::kFullDisk, true, "No space left on device"},
      {Fault::kShortWrite, true, "Input/output error"},
      {Fault::kRefusedRename, true, "Operation not permitted"},
      {Fault::kMissingFolder, false, "No such file or directory"},
  };
  const std::string old_bytes = format_high_scores(sample_table("OLD"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TestConsole console;
    Game g(console);
    if (c.file_there) console.files[Game::kHighScoreFile] = old_bytes;
    console.fail_storage(c.fault);
    g.high_scores = sample_table();
    place_high_score(g.high_scores, 4000, "NEW");
    save_high_scores(g, {4000, "NEW"});
    const std::string first = "could not save high scores to " + g.high_score_place + ": " + c.reason;
    EXPECT_EQ(g.high_score_problems, Lines{first});
    // Another failure, of another kind, is told after the first; either
    // again is not told twice.
    const Fault other = c.fault == Fault::kFullDisk ? Fault::kShortWrite : Fault::kFullDisk;
    const std::string second = std::string("could not save high scores to ") + g.high_score_place + ": " +
                               (other == Fault::kFullDisk ? "No space left on device" : "Input/output error");
    console.fail_storage(other);
    place_high_score(g.high_scores, 5000, "MORE");
    save_high_scores(g, {5000, "MORE"});
    console.fail_storage(c.fault);
    save_high_scores(g, {5000, "MORE"});
    EXPECT_EQ(g.high_score_problems, (Lines{first, second}));
    EXPECT_EQ(g.high_scores.rank(1), (HighScoreEntry{5000, "MORE"}));
    EXPECT_EQ(g.high_scores.rank(2), (HighScoreEntry{4000, "NEW"}));
    EXPECT_EQ(console.replacements(), 0);
    if (c.file_there) EXPECT_EQ(console.files[Game::kHighScoreFile], old_bytes);
    else EXPECT_TRUE(console.files.empty());
    // Once the storage works again the next save puts its entry into the
    // table the file holds: the old one, or the default one where there
    // is none.
    console.fail_storage(Fault::kNone);
    save_high_scores(g, {6000, "LAST"});
    HighScoreTable want = c.file_there ? sample_table("OLD") : HighScoreTable{};
    place_high_score(want, 6000, "LAST");
    EXPECT_EQ(console.files[Game::kHighScoreFile], format_high_scores(want));
    EXPECT_EQ(g.high_score_problems, (Lines{first, second}));
  }
}

// Another copy of the game, started with the same table, saved its own
// score while this one played: this one's score goes into the table the
// file holds now, and the other's stays. The table this game shows is its
// own and does not change.
TEST(SaveHighScoresMerged, AScoreSavedMeanwhileByAnotherGameIsKept) {
  HighScoreTable at_start = sample_table("S");  // 1000, 900, ..., 100 ...
  at_start.rank(10).score = 10;                 // ... and 10 at the last rank
  HighScoreTable theirs = at_start;
  place_high_score(theirs, 650, "THEIRS");
  const struct {
    const char* what;
    bool file_there;                     // after the other game (or whatever) touched it
    std::string meanwhile;               // the file's bytes then
    std::int32_t score;                  // this game's new entry
    const char* name;
    std::string want;                    // the file afterwards
  } cases[] = {
      {"different scores", true, format_high_scores(theirs), 820, "MINE",
       "1000,\"S1\"\r\n900,\"S2\"\r\n820,\"MINE\"\r\n800,\"S3\"\r\n700,\"S4\"\r\n650,\"THEIRS\"\r\n"
       "600,\"S5\"\r\n500,\"S6\"\r\n400,\"S7\"\r\n300,\"S8\"\r\n"},
      // Among equal scores the later entry stands above: this one's.
      {"the same score", true, format_high_scores(theirs), 650, "MINE",
       "1000,\"S1\"\r\n900,\"S2\"\r\n800,\"S3\"\r\n700,\"S4\"\r\n650,\"MINE\"\r\n650,\"THEIRS\"\r\n"
       "600,\"S5\"\r\n500,\"S6\"\r\n400,\"S7\"\r\n300,\"S8\"\r\n"},
      // Ten better scores saved meanwhile: this one no longer enters, and
      // the file is left as it is.
      {"pushed out", true, format_high_scores(sample_table("X")), 90, "MINE",
       format_high_scores(sample_table("X"))},
      {"the file removed", false, "", 150, "MINE",
       "150,\"MINE\"\r\n" + default_file().substr(0, 13 * 9)},
      // What can be read of a damaged file stays, as a load would take it.
      {"the file damaged", true, "700,\"KEPT\"\r\n1e99999,\"BAD\"\r\n", 150, "MINE",
       "700,\"KEPT\"\r\n150,\"MINE\"\r\n" + default_file().substr(0, 13 * 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole con;
    Game game(con);
    con.files[Game::kHighScoreFile] = format_high_scores(at_start);
    load_high_scores(game);
    place_high_score(game.high_scores, c.score, c.name);
    const HighScoreTable shown = game.high_scores;
    if (c.file_there) con.files[Game::kHighScoreFile] = c.meanwhile;
    else con.files.erase(Game::kHighScoreFile);
    save_high_scores(game, {c.score, c.name});
    EXPECT_EQ(con.files[Game::kHighScoreFile], c.want);
    EXPECT_EQ(game.high_scores, shown);
    EXPECT_EQ(game.high_score_problems, Lines{});
  }
}

// A copy of the game that finds no file makes the default one, unless
// another copy made the file meanwhile: then that one is read, not
// overwritten.
TEST(LoadHighScoresMerged, AFileMadeMeanwhileIsReadNotOverwritten) {
  // A machine on which another copy makes the file just after the first
  // look finds none.
  struct MadeMeanwhile : TestConsole {
    std::string theirs;
    StoredFile read_file(const std::string& name) override {
      StoredFile file = TestMachine::read_file(name);
      if (files.count(name) == 0) files[name] = theirs;
      return file;
    }
  } con;
  con.theirs = format_high_scores(sample_table("T"));
  Game game(con);
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, sample_table("T"));
  EXPECT_EQ(con.files[Game::kHighScoreFile], con.theirs);
  EXPECT_EQ(con.replacements(), 0);
  EXPECT_EQ(game.high_score_problems, Lines{});
}

// A save in place whose new bytes are safe in the file's journal, but which
// fails before it has written them out: the next start reads the new table,
// and the player is told so, not that the scores were lost.
TEST_F(SaveHighScores, ASaveThatFailsOnceItsBytesAreKeptSaysTheNextStartFinishesIt) {
  con.files[path] = default_file();
  load_high_scores(game);
  place_high_score(game.high_scores, 300, "KEPT");
  con.fail_storage(Fault::kUnfinished);
  save_high_scores(game, {300, "KEPT"});
  EXPECT_EQ(game.high_score_problems,
            Lines{"could not finish saving high scores to " + path +
                  " (Input/output error): they are kept in it, and the next start finishes the save"});
  con.fail_storage(Fault::kNone);
  Game next(con);
  load_high_scores(next);
  EXPECT_EQ(next.high_scores, game.high_scores);
}

TEST_F(SaveHighScores, ANameWithDoubleQuotesLoadsBackAsSaved) {
  game.high_scores.rank(1) = {40, "A\"B\"C"};
  save_high_scores(game, game.high_scores.rank(1));
  Game again(con);
  load_high_scores(again);
  EXPECT_EQ(again.high_scores.rank(1), (HighScoreEntry{40, "ABC"}));
  EXPECT_EQ(again.high_scores.rank(2), HighScoreEntry{});
  EXPECT_EQ(again.high_score_problems, Lines{});
  EXPECT_EQ(con.replacements(), 1);  // the file was there: loading wrote nothing
}

}  // namespace
}  // namespace vx
