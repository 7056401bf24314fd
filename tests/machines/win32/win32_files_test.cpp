// The high-score file on a Windows file system, under wine here: what only
// the system can show (the read-only attribute, an open handle that blocks
// the rename, a symbolic link, the leftovers of killed saves, updates at
// once under the folder's lock).

#include "machines/win32/win32_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machines/win32/wide_text.h"
#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

std::string table(char letter) {
  std::string bytes;
  for (int r = 1; r <= 10; ++r) bytes += std::to_string(r * 100) + ",\"" + std::string(3, letter) + "\"\r\n";
  return bytes;
}

TEST(Win32ReadFile, TellsAMissingFileAFolderAndAFileThatGoesOnPastTheLimit) {
  TempFolder dir;
  fs::create_directory(dir.path() / "afolder");
  write_bytes(dir.file("big"), std::string(Machine::kReadLimit + 7, 'x'));
  write_bytes(dir.file("small"), table('a'));

  EXPECT_EQ(win32::read_file(dir.file("nothing")).status, StoredFile::Status::kMissing);
  EXPECT_EQ(win32::read_file(dir.file("no folder\\HIGHSCOR")).status, StoredFile::Status::kMissing);
  const StoredFile folder = win32::read_file(dir.file("afolder"));
  EXPECT_EQ(folder.status, StoredFile::Status::kFailed);
  EXPECT_EQ(folder.reason, "Is a directory");
  const StoredFile big = win32::read_file(dir.file("big"));
  EXPECT_EQ(big.status, StoredFile::Status::kRead);
  EXPECT_EQ(big.bytes.size(), Machine::kReadLimit);
  EXPECT_TRUE(big.cut);
  const StoredFile small = win32::read_file(dir.file("small"));
  EXPECT_EQ(small.bytes, table('a'));
  EXPECT_FALSE(small.cut);
}

TEST(Win32ReplaceFile, LeavesExactlyTheNewBytesAndNothingElseBesideThem) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  std::string reason;
  ASSERT_TRUE(win32::replace_file(path, table('a'), reason)) << reason;
  EXPECT_EQ(read_bytes(path), table('a'));
  ASSERT_TRUE(win32::replace_file(path, table('b'), reason)) << reason;
  EXPECT_EQ(read_bytes(path), table('b'));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"HIGHSCOR"});
}

TEST(Win32ReplaceFile, LeavesAloneWhatItMayNotReplace) {
  TempFolder dir;
  const std::string read_only = dir.file("readonly");
  write_bytes(read_only, table('a'));
  ASSERT_NE(::SetFileAttributesW(fs::path(read_only).c_str(), FILE_ATTRIBUTE_READONLY), 0);
  fs::create_directory(dir.path() / "afolder");
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {read_only, "the file is read-only"},
      {dir.file("afolder"), "Is a directory"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(win32::replace_file(c.path, table('z'), reason)) << c.path;
    EXPECT_EQ(reason, c.says) << c.path;
  }
  EXPECT_EQ(read_bytes(read_only), table('a'));
  EXPECT_TRUE(fs::is_directory(dir.path() / "afolder"));
  ::SetFileAttributesW(fs::path(read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holding the file open without sharing its deletion (as
// an editor or a virus scanner may) blocks the rename: the save fails,
// says why, and leaves the old table and no new file.
TEST(Win32ReplaceFile, AFileHeldOpenBlocksTheSaveAndKeepsTheOldTable) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  write_bytes(path, table('a'));
  HANDLE held = ::CreateFileW(fs::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string reason;
  EXPECT_FALSE(win32::replace_file(path, table('b'), reason));
  EXPECT_FALSE(reason.empty());
  ::CloseHandle(held);
  EXPECT_EQ(read_bytes(path), table('a'));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"HIGHSCOR"});
  // Read and closed, as the game reads it, it no longer stands in the way.
  EXPECT_EQ(win32::read_file(path).bytes, table('a'));
  EXPECT_TRUE(win32::replace_file(path, table('b'), reason)) << reason;
  EXPECT_EQ(read_bytes(path), table('b'));
}

TEST(Win32ReplaceFile, ASymbolicLinkIsNeitherFollowedNorReplaced) {
  TempFolder dir;
  const std::string target = dir.file("elsewhere");
  const std::string link = dir.file("HIGHSCOR");
  write_bytes(target, table('a'));
  if (::CreateSymbolicLinkW(fs::path(link).c_str(), fs::path(target).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0)
    GTEST_SKIP() << "no symbolic links here";
  // Wine 8 says it made the link and makes nothing: what a Windows
  // player's link does is not seen here.
  const DWORD made = ::GetFileAttributesW(fs::path(link).c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "no link was made";
  const StoredFile read = win32::read_file(link);
  EXPECT_EQ(read.status, StoredFile::Status::kFailed);
  EXPECT_TRUE(read.symbolic_link);
  std::string reason;
  EXPECT_FALSE(win32::replace_file(link, table('b'), reason));
  EXPECT_EQ(reason, "the file is a symbolic link");
  EXPECT_EQ(read_bytes(target), table('a'));
}

TEST(Win32ReplaceFile, ASaveRemovesTheLeftoversOfKilledSavesOnly) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  // A process id that no process has (ids are multiples of four), this
  // process's own, and names that only look like a save's.
  const std::string dead = win32::temporary_name("HIGHSCOR", 4294967291UL, 3);
  const std::string own = win32::temporary_name("HIGHSCOR", ::GetCurrentProcessId(), 999);
  const std::string others[] = {".HIGHSCOR.12.x.new", ".OTHER.4294967291.1.new", "HIGHSCOR.4294967291.1.new"};
  for (const std::string& name : {dead, own}) write_bytes(dir.file(name), "left");
  for (const std::string& name : others) write_bytes(dir.file(name), "left");
  std::string reason;
  ASSERT_TRUE(win32::replace_file(path, table('a'), reason)) << reason;
  EXPECT_FALSE(fs::exists(dir.file(dead)));
  EXPECT_TRUE(fs::exists(dir.file(own)));
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}

TEST(Win32ReplaceFile, TheNamesOfASavesNewFilesReadBack) {
  EXPECT_EQ(win32::temporary_name("HIGHSCOR", 1234, 5), ".HIGHSCOR.1234.5.new");
  const struct {
    const char* name;
    unsigned long saver;
  } cases[] = {
      {".HIGHSCOR.1234.5.new", 1234}, {".HIGHSCOR.0.5.new", 0},     {".HIGHSCOR.01.5.new", 0},
      {".HIGHSCOR.12.05.new", 0},     {".HIGHSCOR.12.5.old", 0},    {".HIGHSCOR.12..new", 0},
      {".HIGHSCORE.12.5.new", 0},     {".HIGHSCOR.99999999999.1.new", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::saver_of(c.name, "HIGHSCOR"), c.saver) << c.name;
}

// --- updates at once, under the folder's lock ---

// An update that adds one to the number the file holds, after a pause
// between reading it and saving, as long as a save takes.
bool add_one(const std::string& path, std::string& reason) {
  return win32::update_file(
      path,
      [](const StoredFile& now) {
        const long count = now.status == StoredFile::Status::kRead ? std::atol(now.bytes.c_str()) : 0;
        ::Sleep(2);
        return std::optional<std::string>(std::to_string(count + 1) + ",\"" + std::string(3000, 'u') + "\"\r\n");
      },
      reason);
}

// Copies of the game that update the file at once, each on a thread of its
// own (the lock is a mutex, held by a thread): none of their updates is
// lost. Without the lock most of them would be.
TEST(Win32UpdateFile, CopiesOfTheGameThatSaveAtOnceEachBuildOnTheOthers) {
  constexpr int kCopies = 4, kUpdates = 15;
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  std::vector<std::thread> copies;
  std::vector<std::string> failures(kCopies);
  for (int copy = 0; copy < kCopies; ++copy)
    copies.emplace_back([&, copy] {
      for (int i = 0; i < kUpdates && failures[copy].empty(); ++i)
        if (std::string reason; !add_one(path, reason)) failures[copy] = "an update failed: " + reason;
    });
  for (std::thread& t : copies) t.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(std::atol(read_bytes(path).c_str()), kCopies * kUpdates) << "updates were lost";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"HIGHSCOR"}) << "a file was left";
}

// A lock that its holder never gives back, or gave up by ending while it
// held it, holds no update up for good: the update goes on, and saves.
TEST(Win32UpdateFile, ALockHeldForGoodOrAbandonedStopsNoSave) {
  for (const bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned by a copy that ended" : "held by a copy that is stuck");
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    std::wstring folder = win32::full_path(win32::wide(path));
    folder.resize(folder.find_last_of(L'\\'));
    const HANDLE held = ::CreateMutexW(nullptr, FALSE, win32::folder_lock_name(folder).c_str());
    ASSERT_NE(held, nullptr);
    const HANDLE taken = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A thread of another copy takes the lock, then ends with it held or
    // waits until the update has saved.
    std::thread holder([&] {
      ::WaitForSingleObject(held, INFINITE);
      ::SetEvent(taken);
      if (!abandoned) ::WaitForSingleObject(done, INFINITE);
    });
    ::WaitForSingleObject(taken, INFINITE);
    if (abandoned) holder.join();
    std::string reason;
    EXPECT_TRUE(add_one(path, reason)) << reason;
    EXPECT_EQ(std::atol(read_bytes(path).c_str()), 1);
    ::SetEvent(done);
    if (holder.joinable()) holder.join();
    for (const HANDLE h : {held, taken, done}) ::CloseHandle(h);
  }
}

// One folder's lock whatever the name it is reached by; another folder's
// is another.
TEST(Win32UpdateFile, AFolderHasOneLockWhateverItsNameAndAnotherFolderItsOwn) {
  const auto lock_of = [](const std::string& path) { return win32::folder_lock_name(win32::full_path(win32::wide(path))); };
  const std::wstring one = lock_of("C:\\Games\\VIRXANEL");
  EXPECT_EQ(lock_of("c:/games/virxanel"), one);
  EXPECT_EQ(lock_of("C:\\Games\\Other\\..\\VIRXANEL"), one);
  EXPECT_NE(lock_of("C:\\Games\\VIRXANEL2"), one);
  EXPECT_EQ(one.find(L'\\'), std::wstring::npos) << "a mutex's name holds no backslash";
}

}  // namespace
}  // namespace vx
