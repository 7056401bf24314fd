// The journal of a save in place: every state that a kill can leave in the
// file, and what the next reading makes of it.

#include "machines/posix/in_place_save.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/posix/posix_files.h"
#include "temp_folder.h"

namespace vx::posix {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

std::string table(char letter, std::size_t name_length) {
  std::string bytes;
  for (int r = 1; r <= 10; ++r)
    bytes += std::to_string(1100 - 100 * r) + ",\"" + std::string(name_length, letter) + "\"\r\n";
  return bytes;
}

// The file as a save of `after` over `before` leaves it once it has gone as
// far as `stage`.
enum class Stage { kFooter, kHalfCopy, kWholeCopy, kHalfFront, kWholeFront };

std::string file_at(const std::string& before, const std::string& after, Stage stage) {
  const SaveJournal journal = plan_save(before.size(), after);
  std::string file = before;
  file.resize(journal_file_length(journal) - kFooterSize, '\0');
  if (stage != Stage::kFooter) {
    file[before.size()] = '\x1A';
    const std::size_t copied = stage == Stage::kHalfCopy ? after.size() / 2 : after.size();
    file.replace(journal.copy_at, copied, after.substr(0, copied));
  }
  if (stage == Stage::kHalfFront) file.replace(0, after.size() / 2, after.substr(0, after.size() / 2));
  if (stage == Stage::kWholeFront) file.replace(0, after.size() + 1, after + '\x1A');
  return file + encode_footer(journal);
}

struct Case {
  const char* what;
  Stage stage;
  bool gives_new;  // else the old bytes
};
const Case kStages[] = {
    {"the footer alone", Stage::kFooter, false},
    {"half the copy", Stage::kHalfCopy, false},
    {"the whole copy", Stage::kWholeCopy, true},
    {"half the front written", Stage::kHalfFront, true},
    {"the front written, not yet cut", Stage::kWholeFront, true},
};

// Shorter and longer new bytes than old, and a save of nothing.
struct Sizes {
  std::string before, after;
};
std::vector<Sizes> size_cases() {
  return {{table('O', 400), table('N', 3)}, {table('O', 3), table('N', 900)}, {table('O', 5), ""}};
}

TEST(InPlaceSave, EveryInterruptedStateReadsAndSettlesAsTheOldOrTheNewFile) {
  for (const Sizes& sizes : size_cases()) {
    for (const Case& c : kStages) {
      for (bool may_write : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(sizes.before.size()) + " -> " +
                     std::to_string(sizes.after.size()) + (may_write ? "" : ", read-only"));
        TempFolder dir;
        const std::string path = dir.file("HIGHSCOR");
        const std::string file = file_at(sizes.before, sizes.after, c.stage);
        write_bytes(path, file);
        if (!may_write) {
          ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        // A save of nothing has nothing to copy: it counts as done as soon
        // as its footer has landed.
        const std::string& want = c.gives_new || sizes.after.empty() ? sizes.after : sizes.before;
        EXPECT_EQ(settled_bytes(file), want);
        const StoredFile read = read_file(path);
        ASSERT_EQ(read.status, StoredFile::Status::kRead) << read.reason;
        EXPECT_EQ(read.bytes, want);
        // Settled in the file itself only where it may be written.
        EXPECT_EQ(read_bytes(path), may_write ? want : file);
      }
    }
  }
}

// What only looks like a journal is an ordinary file, read as it is.
TEST(InPlaceSave, AFileThatIsNoJournalIsLeftAsItIs) {
  const std::string whole = file_at(table('O', 30), table('N', 20), Stage::kWholeCopy);
  std::vector<std::string> files;
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{20}, std::size_t{35}, kFooterSize - 1}) {
    std::string damaged = whole;  // one byte of the footer changed
    damaged[damaged.size() - kFooterSize + at] ^= 0x20;
    files.push_back(damaged);
  }
  files.push_back(whole + "x");                   // the footer not at the end
  files.push_back(whole.substr(1));               // the file shorter than its footer says
  files.push_back(std::string(4096, '\0'));       // zeros
  files.push_back(whole.substr(whole.size() - kFooterSize));  // a footer with nothing before it
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    write_bytes(path, files[i]);
    EXPECT_EQ(settled_bytes(files[i]), files[i]);
    EXPECT_FALSE(reads_as_journal(files[i]));
    const StoredFile read = read_file(path);
    EXPECT_EQ(read.bytes, files[i].substr(0, Machine::kReadLimit));
    EXPECT_EQ(read_bytes(path), files[i]);
  }
  EXPECT_TRUE(reads_as_journal(whole));
}

// A save in place over a file that a killed save left behind settles that
// first, and then writes its own bytes, nothing else.
TEST(InPlaceSave, ASaveOverAnInterruptedOneLeavesItsOwnBytes) {
  for (const Sizes& sizes : size_cases()) {
    for (const Case& c : kStages) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(sizes.before.size()) + " -> " +
                   std::to_string(sizes.after.size()));
      TempFolder dir;
      const std::string path = dir.file("HIGHSCOR");
      write_bytes(path, file_at(sizes.before, sizes.after, c.stage));
      const int fd = ::open(path.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      int error = 0;
      EXPECT_EQ(save_in_place(fd, table('S', 7), error), InPlaceResult::kSaved) << error;
      ::close(fd);
      EXPECT_EQ(read_bytes(path), table('S', 7));
    }
  }
}

// A disk that fills up at any point of the save, played by a file size
// limit: the save fails and the old bytes stay, as they are read and as
// they stand.
TEST(InPlaceSave, ASaveThatRunsOutOfRoomKeepsTheOldBytes) {
  const std::string before = table('O', 100);
  const std::string after = table('N', 700);
  const std::uint64_t length = journal_file_length(plan_save(before.size(), after));
  const std::uint64_t footer_at = length - kFooterSize;
  for (std::uint64_t limit : {std::uint64_t{before.size() + 1}, footer_at - 1, footer_at + 10, length - 1}) {
    SCOPED_TRACE(limit);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    write_bytes(path, before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit cap {limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &cap);
      const int fd = ::open(path.c_str(), O_RDWR);
      int error = 0;
      const InPlaceResult result = save_in_place(fd, after, error);
      ::_exit(result == InPlaceResult::kFailed && error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail for want of room";
    EXPECT_EQ(read_file(path).bytes, before);
    EXPECT_EQ(read_bytes(path), before);
  }
}

TEST(InPlaceSave, TheFooterLiesWithinOnePageAndTheCopyBehindTheOldAndNewBytes) {
  for (std::size_t before : {std::size_t{0}, std::size_t{130}, std::size_t{4000}, std::size_t{70000}}) {
    for (std::size_t after : {std::size_t{0}, std::size_t{130}, std::size_t{4055}, std::size_t{4056}}) {
      SCOPED_TRACE(std::to_string(before) + " -> " + std::to_string(after));
      const std::string bytes(after, 'n');
      const SaveJournal journal = plan_save(before, bytes);
      const std::uint64_t length = journal_file_length(journal);
      EXPECT_EQ(length % kFooterPage, 0u);
      EXPECT_GE(journal.copy_at, before + 1);     // the Ctrl-Z at m stays before it
      EXPECT_GE(journal.copy_at, after + 1);      // the new bytes and their Ctrl-Z too
      EXPECT_LE(journal.copy_at + after + kFooterSize, length);
      EXPECT_LT(length - (journal.copy_at + after + kFooterSize), kFooterPage);
      EXPECT_EQ(decode_footer(encode_footer(journal), length).has_value(), true);
      EXPECT_EQ(decode_footer(encode_footer(journal), length + kFooterPage).has_value(), false);
    }
  }
}

}  // namespace
}  // namespace vx::posix
