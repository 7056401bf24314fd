#include "scores/high_score_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scores/high_score_format.h"
#include "console/posix/posix_files.h"
#include "temp_folder.h"
#include "test_console.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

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

// Everything in the folder but the names given: leftovers of a save.
std::vector<std::string> other_files(const fs::path& dir, const std::set<std::string>& expected) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!expected.count(name)) out.push_back(name);
  }
  return out;
}

struct ScoresFixture : ::testing::Test {
  TempFolder dir;
  TestConsole con;
  Game game{con};
  std::string path = dir.file("HIGHSCOR");
  ScoresFixture() {
    game.high_score_path = path;
    con.real_files = true;
  }
};

using LoadHighScores = ScoresFixture;

TEST_F(LoadHighScores, MissingFileIsCreatedAsTheDefault130Bytes) {
  const mode_t old_mask = ::umask(027);
  game.high_scores = sample_table();  // whatever was there is replaced
  load_high_scores(game);
  ::umask(old_mask);
  EXPECT_EQ(read_bytes(path), default_file());
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  EXPECT_EQ(game.high_score_problem, "");
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // 0644 less the umask
  EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
}

TEST_F(LoadHighScores, AWholeFileLoadsAndIsLeftAsItIs) {
  const std::string bytes = "1250,\"ANN\"\r\n  900,  \"A, B \"\r\n" + default_file().substr(0, 13 * 7) + "5,\"\"";
  write_bytes(path, bytes);
  load_high_scores(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{1250, "ANN"}));
  EXPECT_EQ(game.high_scores.rank(2), (HighScoreEntry{900, "A, B "}));
  EXPECT_EQ(game.high_scores.rank(10), (HighScoreEntry{5, ""}));
  EXPECT_EQ(game.high_score_problem, "");
  EXPECT_EQ(read_bytes(path), bytes);
}

TEST_F(LoadHighScores, DamagedFileKeepsItsReadableRecordsAndIsNotRewritten) {
  const std::string bytes = "300,\"ANN\"\r\n200,\"BOB\"\r\n1e99999,\"BAD\"\r\n100,\"CY\"\r\n";
  write_bytes(path, bytes);
  load_high_scores(game);
  EXPECT_EQ(game.high_scores.rank(1), (HighScoreEntry{300, "ANN"}));
  EXPECT_EQ(game.high_scores.rank(2), (HighScoreEntry{200, "BOB"}));
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(game.high_scores.rank(r), HighScoreEntry{}) << r;
  EXPECT_EQ(game.high_score_problem,
            "only 2 of the 10 high scores in " + path + " could be read; the others start empty");
  EXPECT_EQ(read_bytes(path), bytes);
  // The next save writes the whole table.
  save_high_scores(game);
  int readable = 0;
  EXPECT_EQ(parse_high_scores(read_bytes(path), readable), game.high_scores);
  EXPECT_EQ(readable, 10);
}

TEST_F(LoadHighScores, ADirectoryOrPipeNamedHighscorGivesTheDefaultTableAndOneReport) {
  struct Case {
    const char* what;
    int (*make)(const char*);
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"directory", [](const char* p) { return ::mkdir(p, 0755); }, "Is a directory"},
      {"pipe", [](const char* p) { return ::mkfifo(p, 0644); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TestConsole console;
    Game g(console);
    g.high_score_path = folder.file("HIGHSCOR");
    ASSERT_EQ(c.make(g.high_score_path.c_str()), 0);
    g.high_scores = sample_table();
    load_high_scores(g);  // must not hang on the pipe
    EXPECT_EQ(g.high_scores, HighScoreTable{}) << c.what;
    const std::string first = "could not read high scores from " + g.high_score_path + ": " + c.reason;
    EXPECT_EQ(g.high_score_problem, first) << c.what;
    // A new high score cannot replace it either; the first report stays.
    g.high_scores.rank(1) = {10, "NEW"};
    save_high_scores(g);
    EXPECT_EQ(g.high_score_problem, first) << c.what;
    EXPECT_EQ(g.high_scores.rank(1), (HighScoreEntry{10, "NEW"})) << c.what;
    // What stands there is left alone.
    struct stat info {};
    ASSERT_EQ(::lstat(g.high_score_path.c_str(), &info), 0);
    EXPECT_EQ(S_ISDIR(info.st_mode), std::string(c.what) == "directory");
    EXPECT_EQ(S_ISFIFO(info.st_mode), std::string(c.what) == "pipe");
    EXPECT_EQ(other_files(folder.path(), {"HIGHSCOR"}), std::vector<std::string>{}) << c.what;
  }
}

// A file that exists but cannot be read: its scores were never loaded, so no
// save may replace it. Root reads every file, so the check runs in a child
// that gives up root first.
TEST_F(LoadHighScores, AnUnreadableFileIsNeitherLoadedNorReplaced) {
  const std::string bytes = format_high_scores(sample_table("KEEP"));
  write_bytes(path, bytes);
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    TestConsole console;
    Game g(console);
    g.high_score_path = path;
    load_high_scores(g);
    bool ok = g.high_scores == HighScoreTable{} &&
              g.high_score_problem == "could not read high scores from " + path + ": Permission denied";
    g.high_scores.rank(1) = {10, "NEW"};
    std::string reason;
    ok = ok && !posix::replace_file(path, format_high_scores(g.high_scores), reason) && reason == "Permission denied";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path), bytes);
  EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
}

TEST_F(LoadHighScores, AHugeFileIsReadOnlyAsFarAsTenRecordsCanNeed) {
  // A 1 GiB file (sparse) whose first bytes hold a whole table.
  const std::string table_bytes = format_high_scores(sample_table());
  write_bytes(path, table_bytes);
  ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);
  StoredFile read = posix::read_file(path);
  ASSERT_EQ(read.status, StoredFile::Status::kRead);
  EXPECT_TRUE(read.cut);
  EXPECT_EQ(read.bytes.size(), Machine::kReadLimit);
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, sample_table());

  // A name that runs past the limit is not taken cut short.
  write_bytes(path, "5,\"" + std::string(Machine::kReadLimit * 2, 'N') + "\"\r\n");
  game.high_score_problem.clear();
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  EXPECT_NE(game.high_score_problem.find("only 0 of the 10"), std::string::npos);
}

TEST_F(LoadHighScores, ALeftoverFileOfAKilledSaveIsIgnored) {
  write_bytes(dir.file(".HIGHSCOR.99999.0.new"), "999,\"HALF");
  write_bytes(path, format_high_scores(sample_table()));
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, sample_table());
  save_high_scores(game);
  EXPECT_EQ(game.high_score_problem, "");
  EXPECT_EQ(read_bytes(path), format_high_scores(sample_table()));
}

TEST_F(LoadHighScores, CreatingTheMissingFileCanFailAndTheGameGoesOn) {
  game.high_score_path = dir.file("no-such-folder/HIGHSCOR");
  load_high_scores(game);
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  EXPECT_EQ(game.high_score_problem,
            "could not save high scores to " + game.high_score_path + ": No such file or directory");
}

using SaveHighScores = ScoresFixture;

TEST_F(SaveHighScores, WritesTheTableByteForByte) {
  game.high_scores.rank(1) = {1250, "ANN"};
  save_high_scores(game);
  const std::string bytes = read_bytes(path);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x31\x32\x35\x30\x2C\x22\x41\x4E\x4E\x22\x0D\x0A", 12));
  EXPECT_EQ(bytes.substr(12), default_file().substr(0, 13 * 9));
  EXPECT_EQ(game.high_score_problem, "");
  EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
}

TEST_F(SaveHighScores, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const std::string target = dir.file("elsewhere");
  write_bytes(target, default_file());
  fs::create_symlink(target, path);
  load_high_scores(game);  // reading goes through the link
  EXPECT_EQ(game.high_scores, HighScoreTable{});
  game.high_scores = sample_table();
  save_high_scores(game);
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(read_bytes(path), format_high_scores(sample_table()));
  EXPECT_EQ(read_bytes(target), default_file());
}

TEST_F(SaveHighScores, FailuresKeepTheTableInMemoryAndReportTheFirstOnly) {
  struct Case {
    const char* what;
    std::string path;  // inside the folder
    void (*prepare)(const TempFolder&);
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"the folder does not exist", "gone/HIGHSCOR", [](const TempFolder&) {}, "No such file or directory"},
      {"a file where the folder should be", "plain/HIGHSCOR",
       [](const TempFolder& d) { write_bytes(d.file("plain"), "x"); }, "Not a directory"},
      {"the path is a directory", "HIGHSCOR", [](const TempFolder& d) { fs::create_directory(d.file("HIGHSCOR")); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.prepare(folder);
    TestConsole console;
    Game g(console);
    g.high_score_path = folder.file(c.path);
    g.high_scores = sample_table();
    save_high_scores(g);
    EXPECT_EQ(g.high_score_problem, "could not save high scores to " + g.high_score_path + ": " + c.reason) << c.what;
    g.high_scores.rank(1).score = 5000;
    save_high_scores(g);
    EXPECT_EQ(g.high_score_problem, "could not save high scores to " + g.high_score_path + ": " + c.reason) << c.what;
    EXPECT_EQ(g.high_scores.rank(1).score, 5000) << c.what;
    EXPECT_EQ(other_files(folder.path(), {"HIGHSCOR", "plain"}), std::vector<std::string>{}) << c.what;
  }
}

// A full disk, played by a file size limit in a child process: the write
// fails half way, and the old file must be untouched.
TEST_F(SaveHighScores, AFailedWriteLeavesTheOldFileWhole) {
  write_bytes(path, format_high_scores(sample_table("OLD")));
  HighScoreTable big = sample_table(std::string(500, 'B'));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    const bool ok = posix::replace_file(path, format_high_scores(big), reason);
    ::_exit(!ok && reason == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path), format_high_scores(sample_table("OLD")));
  EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
}

TEST_F(SaveHighScores, ANameWithDoubleQuotesLoadsBackAsSaved) {
  game.high_scores.rank(1) = {40, "A\"B\"C"};
  save_high_scores(game);
  Game again(con);
  again.high_score_path = path;
  load_high_scores(again);
  EXPECT_EQ(again.high_scores.rank(1), (HighScoreEntry{40, "ABC"}));
  EXPECT_EQ(again.high_scores.rank(2), HighScoreEntry{});
  EXPECT_EQ(again.high_score_problem, "");
}

// Kill a process that keeps saving at random moments: the file must always
// load as one whole table, one of those that were written.
TEST(HighScoreCrashSafety, AKilledSaveLeavesTheOldOrTheNewTable) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  // Long names make each write big enough to be caught half way.
  const std::vector<HighScoreTable> tables = {sample_table(std::string(2000, 'a')),
                                              sample_table(std::string(3000, 'b')),
                                              sample_table(std::string(1000, 'c'))};
  std::string reason;
  ASSERT_TRUE(posix::replace_file(path, format_high_scores(tables[0]), reason)) << reason;
  std::mt19937 rng(12345);
  std::set<std::size_t> seen;
  for (int round = 0; round < 60; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::size_t i = 1;; ++i) {
        std::string why;
        posix::replace_file(path, format_high_scores(tables[i % tables.size()]), why);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    StoredFile read = posix::read_file(path);
    ASSERT_EQ(read.status, StoredFile::Status::kRead) << "round " << round;
    int readable = 0;
    const HighScoreTable loaded = parse_high_scores(read.bytes, readable, read.cut);
    ASSERT_EQ(readable, 10) << "round " << round;
    bool known = false;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (loaded == tables[i]) {
        known = true;
        seen.insert(i);
      }
    }
    ASSERT_TRUE(known) << "round " << round;
  }
  // The kills did land while saves were going on.
  EXPECT_GE(seen.size(), 2u);
}

}  // namespace
}  // namespace vx
