// The high-score file on a real POSIX file system: what only the kernel can
// show. Permissions do not bind root, so the cases that depend on them run in
// a child process that has become an ordinary player first.

#include "machines/posix/posix_files.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "failing_call.h"
#include "processes.h"
#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// Ten records, each `name_length` letters of `letter`: big enough, with long
// names, for a write to be caught half way.
std::string table_bytes(char letter, std::size_t name_length = 3) {
  std::string bytes;
  for (int r = 1; r <= 10; ++r)
    bytes += std::to_string(1100 - 100 * r) + ",\"" + std::string(name_length, letter) + "\"\r\n";
  return bytes;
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

std::string octal(unsigned mode) {
  std::ostringstream out;
  out << '0' << std::oct << mode;
  return out.str();
}

struct stat status_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) info.st_mode = 0;
  return info;
}

std::string mode_of(const std::string& path) { return octal(status_of(path).st_mode & 07777); }

// Sets the umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// --- running as an ordinary player ---

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kSharedGroup = 4242;   // root hands it to the player as a second group
constexpr gid_t kForeignGroup = 4243;  // never one of the player's
constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

// A group of the player's besides its own: kSharedGroup under root, else one
// of this process's supplementary groups, or kNoGroup when it has none.
gid_t second_group() {
  if (::geteuid() == 0) return kSharedGroup;
  std::vector<gid_t> groups(256);
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] != ::getegid()) return groups[static_cast<std::size_t>(i)];
  return kNoGroup;
}

// What a child found wrong, a line each, for the parent to report.
struct Findings {
  std::string text;
  void expect(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
  void expect_eq(const std::string& got, const std::string& want, const std::string& what) {
    if (got != want) text += what + ": got \"" + got.substr(0, 80) + "\", want \"" + want.substr(0, 80) + "\"\n";
  }
};

struct Outcome {
  bool skipped = false;
  std::string failures;  // "" when everything held
};

// Runs `body` in a child process as a player who owns `dir`; under root the
// child becomes nobody, with kSharedGroup as its second group. The body
// returns its Findings' text, which comes back through a pipe.
Outcome as_player(const TempFolder& dir, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {false, "fork failed"};
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0) {
      const gid_t groups[] = {kSharedGroup};
      if (::chown(dir.path().c_str(), kNobody, kNogroup) != 0 || ::setgroups(1, groups) != 0 ||
          ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 || ::setuid(0) == 0)
        ::_exit(77);
    }
    // The folder must be reachable from here (a private TMPDIR is not).
    if (::access(dir.path().c_str(), R_OK | W_OK | X_OK) != 0) ::_exit(78);
    const std::string found = body();
    std::string_view rest = found;
    while (!rest.empty()) {
      const ssize_t n = ::write(fds[1], rest.data(), rest.size());
      if (n <= 0) ::_exit(1);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.failures.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 78)) {
    out.skipped = true;
    out.failures = WEXITSTATUS(status) == 77 ? "cannot become an ordinary user here"
                                             : "the temporary folder is out of an ordinary user's reach";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.failures += "the child did not finish (status " + std::to_string(status) + ")";
  }
  return out;
}

// The body is the last argument: a lambda, commas and all.
#define EXPECT_AS_PLAYER(dir, ...)                           \
  do {                                                       \
    const Outcome outcome_ = as_player(dir, __VA_ARGS__);    \
    if (outcome_.skipped) GTEST_SKIP() << outcome_.failures; \
    EXPECT_EQ(outcome_.failures, "");                        \
  } while (false)

// --- reading ---

TEST(PosixReadFile, ReadsAsFarAsTheLimitAndTellsWhetherTheFileGoesOn) {
  const std::size_t limit = Machine::kReadLimit;
  const std::string table = table_bytes('A');
  const struct {
    std::size_t size;  // the file's length: `table` repeated, cut to size
    bool sparse;       // the table, then a hole up to size
  } cases[] = {{0, false}, {130, false}, {limit, false}, {limit + 1, false}, {std::size_t{1} << 30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    std::string bytes;
    if (c.sparse) {
      write_bytes(path, table);
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
    } else {
      while (bytes.size() < c.size) bytes += table;
      bytes.resize(c.size);
      write_bytes(path, bytes);
    }
    const StoredFile read = posix::read_file(path);
    ASSERT_EQ(read.status, StoredFile::Status::kRead) << read.reason;
    EXPECT_EQ(read.bytes.size(), std::min(c.size, limit));
    EXPECT_EQ(read.cut, c.size > limit);
    if (c.sparse) EXPECT_EQ(read.bytes.substr(0, table.size()), table);
    else EXPECT_EQ(read.bytes, bytes.substr(0, limit));
    EXPECT_EQ(read.reason, "");
  }
}

TEST(PosixReadFile, TellsAMissingFileFromOneThatCannotBeRead) {
  using Status = StoredFile::Status;
  const struct {
    const char* what;
    std::string name;
    void (*prepare)(const TempFolder&);
    Status status;
    std::string bytes_or_reason;
  } cases[] = {
      {"nothing there", "HIGHSCOR", [](const TempFolder&) {}, Status::kMissing, ""},
      {"no such folder", "gone/HIGHSCOR", [](const TempFolder&) {}, Status::kMissing, ""},
      // A link is not followed: what it points to is never read.
      {"a link to nothing", "HIGHSCOR",
       [](const TempFolder& d) { fs::create_symlink(d.file("nowhere"), d.file("HIGHSCOR")); }, Status::kFailed,
       "the file is a symbolic link"},
      {"a link to a file", "HIGHSCOR",
       [](const TempFolder& d) {
         write_bytes(d.file("elsewhere"), "5,\"X\"\r\n");
         fs::create_symlink(d.file("elsewhere"), d.file("HIGHSCOR"));
       },
       Status::kFailed, "the file is a symbolic link"},
      {"a directory", "HIGHSCOR", [](const TempFolder& d) { fs::create_directory(d.file("HIGHSCOR")); },
       Status::kFailed, "Is a directory"},
      // Opening a pipe for reading must not wait for a writer.
      {"a pipe", "HIGHSCOR", [](const TempFolder& d) { ASSERT_EQ(::mkfifo(d.file("HIGHSCOR").c_str(), 0644), 0); },
       Status::kFailed, "not a regular file"},
      {"a file where the folder should be", "plain/HIGHSCOR",
       [](const TempFolder& d) { write_bytes(d.file("plain"), "x"); }, Status::kFailed, "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    c.prepare(dir);
    const StoredFile read = posix::read_file(dir.file(c.name));
    EXPECT_EQ(read.status, c.status);
    EXPECT_FALSE(read.cut);
    if (c.status == Status::kFailed) {
      EXPECT_EQ(read.reason, c.bytes_or_reason);
      EXPECT_EQ(read.bytes, "");
    } else {
      EXPECT_EQ(read.bytes, c.bytes_or_reason);
      EXPECT_EQ(read.reason, "");
    }
  }
}

// What is no regular file is told alike by the reading and the save,
// whether it opens (a pipe) or not at all (a socket, a device without its
// driver).
TEST(PosixReadFile, AReadingAndASaveTellASpecialFileAlike) {
  const struct {
    const char* what;
    bool (*make)(const std::string& path);  // false: cannot be made here
  } cases[] = {
      {"a pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
      {"a socket",
       [](const std::string& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
         path.copy(address.sun_path, path.size());
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }},
      // A character device of a major number no driver has: it does not open.
      {"a device without its driver",
       [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(511, 0)) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    if (!c.make(path)) {
      ADD_FAILURE_AT(__FILE__, __LINE__) << "could not be made: " << std::strerror(errno);
      continue;
    }
    const StoredFile read = posix::read_file(path);
    std::string reason;
    EXPECT_EQ(read.status, StoredFile::Status::kFailed);
    EXPECT_EQ(read.reason, "not a regular file");
    EXPECT_FALSE(posix::replace_file(path, table_bytes('N'), reason));
    EXPECT_EQ(reason, "not a regular file");
  }
}

// --- replacing, where permissions do not matter ---

// Changes the current folder for one scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(PosixReplaceFile, LeavesExactlyTheNewBytesAndNothingElse) {
  const struct {
    const char* what;
    const char* old_bytes;  // nullptr: no file there
    std::string bytes;
    bool in_current_folder;  // the name alone, as the game gives it
  } cases[] = {
      {"a missing file", nullptr, table_bytes('N'), false},
      {"a longer file", "x", table_bytes('N', 40), false},
      {"a shorter file, no tail left", "0,\"_______________________________________\"\r\n", table_bytes('N'), false},
      {"nothing at all", "old", "", false},
      {"the name alone", "old", table_bytes('C'), true},
      {"the name alone, missing", nullptr, table_bytes('C'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    if (c.old_bytes != nullptr) write_bytes(dir.file("HIGHSCOR"), c.old_bytes);
    std::string reason;
    bool ok = false;
    if (c.in_current_folder) {
      InFolder here(dir.path());
      ok = posix::replace_file("HIGHSCOR", c.bytes, reason);
    } else {
      ok = posix::replace_file(dir.file("HIGHSCOR"), c.bytes, reason);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(read_bytes(dir.file("HIGHSCOR")), c.bytes);
    EXPECT_TRUE(S_ISREG(status_of(dir.file("HIGHSCOR")).st_mode));
    EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
  }
}

TEST(PosixReplaceFile, LeavesAloneWhatItMayNotReplace) {
  const struct {
    const char* what;
    std::string name;
    void (*prepare)(const TempFolder&);
    std::string reason;
    mode_t type;  // what must still stand at the name (0: nothing)
  } cases[] = {
      {"a directory", "HIGHSCOR", [](const TempFolder& d) { fs::create_directory(d.file("HIGHSCOR")); },
       "Is a directory", S_IFDIR},
      {"a pipe", "HIGHSCOR", [](const TempFolder& d) { ASSERT_EQ(::mkfifo(d.file("HIGHSCOR").c_str(), 0644), 0); },
       "not a regular file", S_IFIFO},
      {"no such folder", "gone/HIGHSCOR", [](const TempFolder&) {}, "No such file or directory", 0},
      {"a file where the folder should be", "plain/HIGHSCOR",
       [](const TempFolder& d) { write_bytes(d.file("plain"), "x"); }, "Not a directory", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    c.prepare(dir);
    std::string reason;
    EXPECT_FALSE(posix::replace_file(dir.file(c.name), table_bytes('N'), reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(status_of(dir.file(c.name)).st_mode & S_IFMT, c.type);
    EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR", "plain"}), std::vector<std::string>{});
  }
}

// A link at the name is neither written through nor replaced: a private file
// it points to must not become a table anybody can read.
TEST(PosixReplaceFile, ASymbolicLinkIsNeitherFollowedNorReplaced) {
  const struct {
    const char* what;
    bool target_exists;
  } cases[] = {{"a link to a private file", true}, {"a link to nothing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    const std::string target = dir.file("private");
    if (c.target_exists) {
      write_bytes(target, "secret\r\nlines\r\n");
      ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    }
    fs::create_symlink(target, path);
    std::string reason;
    EXPECT_FALSE(posix::replace_file(path, table_bytes('N'), reason));
    EXPECT_EQ(reason, "the file is a symbolic link");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), target);
    EXPECT_EQ(fs::exists(target), c.target_exists);
    if (c.target_exists) {
      EXPECT_EQ(read_bytes(target), "secret\r\nlines\r\n");
      EXPECT_EQ(mode_of(target), "0600");
    }
    EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR", "private"}), std::vector<std::string>{});
  }
}

// Leftovers of saves that were killed half way, beside files that only look
// like them. A save removes the first kind: our own name pattern, a regular
// file of the player's, made by a process that no longer runs. Anything else
// stays, above all the new file of a save going on right now.
TEST(PosixReplaceFile, ASaveRemovesTheLeftoversOfKilledSavesOnly) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  write_bytes(path, table_bytes('O'));
  // A process that has ended, and one that still runs.
  const testing::RunningProcess running;
  const std::string gone = std::to_string(testing::ended_process());
  const std::string alive = std::to_string(running.pid());
  const std::string mine = std::to_string(::getpid());
  const std::vector<std::string> removed = {
      ".HIGHSCOR." + gone + ".0.new",
      ".HIGHSCOR." + gone + ".17.new",
  };
  const std::vector<std::string> kept = {
      ".HIGHSCOR." + alive + ".0.new",  // a save going on in another copy of the game
      ".HIGHSCOR." + mine + ".3.new",   // this very process
      ".HIGHSCOR." + gone + ".new",     // not our pattern
      ".HIGHSCOR." + gone + ".x.new",
      ".HIGHSCOR." + gone + ".1.new.bak",
      ".HIGHSCOR.-" + gone + ".1.new",
      ".HIGHSCOR.0" + gone + ".1.new",
      ".HIGHSCOR.0.1.new",
      ".OTHER." + gone + ".1.new",
      "HIGHSCOR." + gone + ".1.new",
  };
  for (const std::string& name : removed) write_bytes(dir.file(name), "999,\"HALF");
  for (const std::string& name : kept) write_bytes(dir.file(name), "999,\"HALF");
  // Our pattern, but not a regular file: a folder, and a link to a file
  // elsewhere that must not be touched either.
  const std::string folder = ".HIGHSCOR." + gone + ".5.new";
  const std::string link = ".HIGHSCOR." + gone + ".6.new";
  fs::create_directory(dir.file(folder));
  write_bytes(dir.file("target"), "T");
  fs::create_symlink(dir.file("target"), dir.file(link));

  std::string reason;
  EXPECT_TRUE(posix::replace_file(path, table_bytes('N'), reason)) << reason;
  EXPECT_EQ(read_bytes(path), table_bytes('N'));
  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(read_bytes(dir.file(name)), "999,\"HALF") << name;
  EXPECT_TRUE(fs::is_directory(dir.file(folder)));
  EXPECT_TRUE(fs::is_symlink(dir.file(link)));
  EXPECT_EQ(read_bytes(dir.file("target")), "T");
}

// Somebody else's leftover, in a folder the player may write, is not the
// player's to remove.
TEST(PosixFilesAsPlayer, ALeftoverOfAnotherUserStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave a file of another user here";
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  const std::string foreign = dir.file(".HIGHSCOR." + std::to_string(testing::ended_process()) + ".0.new");
  write_bytes(foreign, "999,\"HALF");  // root's, not the player's
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    std::string reason;
    f.expect(posix::replace_file(path, table_bytes('N'), reason), "the save failed: " + reason);
    f.expect(fs::exists(foreign), "another user's file was removed");
    return f.text;
  });
}

TEST(PosixReplaceFile, KeepsTheOldPermissionBitsWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{027}, mode_t{077}}) {
    for (mode_t mode : {mode_t{0664}, mode_t{0600}, mode_t{0640}, mode_t{0644}, mode_t{0666}}) {
      SCOPED_TRACE("umask " + octal(mask) + ", file " + octal(mode));
      TempFolder dir;
      const std::string path = dir.file("HIGHSCOR");
      write_bytes(path, table_bytes('O'));
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      Umask umask(mask);
      std::string reason;
      ASSERT_TRUE(posix::replace_file(path, table_bytes('N'), reason)) << reason;
      EXPECT_EQ(mode_of(path), octal(mode));
      EXPECT_EQ(read_bytes(path), table_bytes('N'));
    }
  }
}

TEST(PosixReplaceFile, ANewFileIsReadableByAllLessTheUmask) {
  const struct {
    mode_t mask;
    mode_t mode;
  } cases[] = {{0, 0644}, {022, 0644}, {027, 0640}, {077, 0600}, {0277, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + octal(c.mask));
    TempFolder dir;
    Umask umask(c.mask);
    std::string reason;
    ASSERT_TRUE(posix::replace_file(dir.file("HIGHSCOR"), table_bytes('N'), reason)) << reason;
    EXPECT_EQ(mode_of(dir.file("HIGHSCOR")), octal(c.mode));
  }
}

// A full disk, played by a file size limit in a child process: the write
// fails half way, and the old file must be untouched.
TEST(PosixReplaceFile, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  write_bytes(path, table_bytes('O'));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    const bool ok = posix::replace_file(path, table_bytes('B', 500), reason);
    ::_exit(!ok && reason == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save succeeded or gave another reason";
  EXPECT_EQ(read_bytes(path), table_bytes('O'));
  EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
}

// A file without write bits is read-only, for root too: it is kept as it
// is, though the folder would let a new file be renamed over it.
TEST(PosixReplaceFile, AFileWithoutWriteBitsIsNotReplaced) {
  for (mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0555}}) {
    SCOPED_TRACE(octal(mode));
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    write_bytes(path, table_bytes('O'));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const ino_t inode = status_of(path).st_ino;
    std::string reason;
    EXPECT_FALSE(posix::replace_file(path, table_bytes('N'), reason));
    EXPECT_EQ(reason, "the file is read-only");
    EXPECT_EQ(read_bytes(path), table_bytes('O'));
    EXPECT_EQ(status_of(path).st_ino, inode);
    EXPECT_EQ(mode_of(path), octal(mode));
    EXPECT_EQ(other_files(dir.path(), {"HIGHSCOR"}), std::vector<std::string>{});
  }
}

// Kill a process that keeps saving at random moments: once the next reading
// has finished or undone what the kill interrupted, the file must hold one
// whole table of those that were written, byte for byte. Returns what went
// wrong, a line each.
std::string kill_saves(const std::string& path, int rounds, unsigned seed) {
  Findings f;
  const std::vector<std::string> tables = {table_bytes('a', 2000), table_bytes('b', 3000), table_bytes('c', 1000),
                                           table_bytes('d', 10)};
  std::string reason;
  f.expect(posix::replace_file(path, tables[0], reason), "the first save failed: " + reason);
  std::mt19937 rng(seed);
  std::set<std::size_t> seen;
  for (int round = 0; round < rounds && f.text.empty(); ++round) {
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
      for (std::size_t i = 1;; ++i) {
        std::string why;
        posix::replace_file(path, tables[i % tables.size()], why);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const StoredFile read = posix::read_file(path);
    const std::string on_disk = read_bytes(path);
    bool known = false;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (on_disk == tables[i]) {
        known = true;
        seen.insert(i);
      }
    }
    f.expect(read.status == StoredFile::Status::kRead, "round " + std::to_string(round) + ": not read: " + read.reason);
    f.expect(known, "round " + std::to_string(round) + ": " + std::to_string(on_disk.size()) +
                        " bytes on disk of no table written");
    f.expect(read.bytes == on_disk, "round " + std::to_string(round) + ": read other bytes than the disk holds");
  }
  // The kills did land while saves were going on.
  f.expect(seen.size() >= 2, "every kill found the same table");
  return f.text;
}

TEST(PosixReplaceFile, AKilledSaveLeavesTheOldOrTheNewTable) {
  TempFolder dir;
  EXPECT_EQ(kill_saves(dir.file("HIGHSCOR"), 60, 12345), "");
}

// --- replacing, as a player whom permissions bind ---

// A folder made read-only again when the scope ends, so that it can be removed.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const TempFolder& dir) : dir_(dir) { ok_ = ::chmod(dir_.path().c_str(), 0555) == 0; }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  ~ReadOnlyFolder() { ::chmod(dir_.path().c_str(), 0755); }
  bool ok() const { return ok_; }

 private:
  const TempFolder& dir_;
  bool ok_ = false;
};

// A file that exists but cannot be read: its scores were never loaded, so no
// save may replace it.
TEST(PosixFilesAsPlayer, AnUnreadableFileIsNeitherReadNorReplaced) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(path, table_bytes('K'));
    f.expect(::chmod(path.c_str(), 0200) == 0, "chmod");
    const StoredFile read = posix::read_file(path);
    f.expect(read.status == StoredFile::Status::kFailed, "the read did not fail");
    f.expect_eq(read.reason, "Permission denied", "the read's reason");
    std::string reason;
    f.expect(!posix::replace_file(path, table_bytes('N'), reason), "the file was replaced");
    f.expect_eq(reason, "Permission denied", "the save's reason");
    ::chmod(path.c_str(), 0600);
    f.expect_eq(read_bytes(path), table_bytes('K'), "the bytes");
    f.expect(other_files(dir.path(), {"HIGHSCOR"}).empty(), "a file was left beside it");
    return f.text;
  });
}

TEST(PosixFilesAsPlayer, AReadOnlyFolderRewritesAWritableFileInPlace) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(path, table_bytes('O', 60));  // longer than the new tables: no tail may stay
    f.expect(::chmod(path.c_str(), 0666) == 0, "chmod");
    const ino_t inode = status_of(path).st_ino;
    ReadOnlyFolder read_only(dir);
    f.expect(read_only.ok(), "chmod of the folder");
    for (char letter : {'N', 'M'}) {
      std::string reason;
      f.expect(posix::replace_file(path, table_bytes(letter), reason), "the save failed");
      f.expect_eq(reason, "", "the reason");
      f.expect_eq(read_bytes(path), table_bytes(letter), "the bytes");
    }
    f.expect(status_of(path).st_ino == inode, "the file was not rewritten where it stands");
    f.expect_eq(mode_of(path), "0666", "the mode");
    f.expect(other_files(dir.path(), {"HIGHSCOR"}).empty(), "a file was left beside it");
    return f.text;
  });
}

// The same kills when the save is a rewrite in place: a file the player may
// write in a folder the player may not.
TEST(PosixFilesAsPlayer, AKilledRewriteInPlaceLeavesTheOldOrTheNewTable) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    write_bytes(path, table_bytes('O'));
    ReadOnlyFolder read_only(dir);
    if (!read_only.ok()) return std::string("chmod of the folder");
    return kill_saves(path, 60, 54321);
  });
}

// A file the player may not write is not replaced by a new file renamed over
// it, though the folder would allow it.
TEST(PosixFilesAsPlayer, AFileThePlayerMayNotWriteIsNotReplaced) {
  TempFolder dir;
  const std::string own = dir.file("HIGHSCOR");
  const std::string foreign = dir.file("THEIRS");
  const bool root = ::geteuid() == 0;
  if (root) {
    write_bytes(foreign, table_bytes('T'));  // root's, 0644: others may read it only
    ASSERT_EQ(::chmod(foreign.c_str(), 0644), 0);
  }
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(own, table_bytes('O'));
    f.expect(::chmod(own.c_str(), 0444) == 0, "chmod");
    std::string reason;
    f.expect(!posix::replace_file(own, table_bytes('N'), reason), "a read-only file was replaced");
    f.expect_eq(reason, "the file is read-only", "the reason");
    f.expect_eq(read_bytes(own), table_bytes('O'), "the bytes");
    if (root) {
      reason.clear();
      f.expect(!posix::replace_file(foreign, table_bytes('N'), reason), "another user's file was replaced");
      f.expect_eq(reason, "Permission denied", "the reason for another user's file");
      f.expect_eq(read_bytes(foreign), table_bytes('T'), "the bytes of another user's file");
    }
    f.expect(other_files(dir.path(), {"HIGHSCOR", "THEIRS"}).empty(), "a file was left beside it");
    return f.text;
  });
}

TEST(PosixFilesAsPlayer, AReadOnlyFolderWithNothingWritableInItFailsAndKeepsTheOldBytes) {
  const struct {
    const char* what;
    // Runs as the player, in the child: false when the setting up failed.
    bool (*prepare)(const std::string& path, const std::string& elsewhere);
    bool file_there;  // a file, which must keep its bytes
    std::string reason;
  } cases[] = {
      {"a read-only file",
       [](const std::string& path, const std::string&) {
         write_bytes(path, table_bytes('O'));
         ::chmod(path.c_str(), 0444);
         return true;
       },
       true, "the file is read-only"},
      {"no file", [](const std::string&, const std::string&) { return true; }, false, "Permission denied"},
      // The link is not written through.
      {"a link to a writable file",
       [](const std::string& path, const std::string& elsewhere) {
         write_bytes(elsewhere, table_bytes('O'));
         ::chmod(elsewhere.c_str(), 0666);
         return ::symlink(elsewhere.c_str(), path.c_str()) == 0;
       },
       true, "the file is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    TempFolder other;
    ASSERT_EQ(::chmod(other.path().c_str(), 0777), 0);
    const std::string path = dir.file("HIGHSCOR");
    const std::string elsewhere = other.file("elsewhere");
    EXPECT_AS_PLAYER(dir, [&] {
      Findings f;
      f.expect(c.prepare(path, elsewhere), "the setting up failed");
      ReadOnlyFolder read_only(dir);
      std::string reason;
      f.expect(!posix::replace_file(path, table_bytes('N'), reason), "the save succeeded");
      f.expect_eq(reason, c.reason, "the reason");
      if (c.file_there) f.expect_eq(read_bytes(path), table_bytes('O'), "the bytes");
      else f.expect(!fs::exists(path), "a file was made");
      f.expect(other_files(dir.path(), {"HIGHSCOR"}).empty(), "a file was left beside it");
      return f.text;
    });
  }
}

// A rewrite in place that fails part way says why it failed: here the disk,
// played by a file size limit, not the folder that sent it there. The old
// table is kept.
TEST(PosixFilesAsPlayer, AFailedRewriteInPlaceGivesItsOwnReason) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(path, table_bytes('O'));
    f.expect(::chmod(path.c_str(), 0666) == 0, "chmod");
    ReadOnlyFolder read_only(dir);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    f.expect(!posix::replace_file(path, table_bytes('B', 500), reason), "the save succeeded");
    f.expect_eq(reason, "File too large", "the reason");
    // The old table is still there, as it is read and as it stands.
    f.expect_eq(posix::read_file(path).bytes, table_bytes('O'), "the bytes read");
    f.expect_eq(read_bytes(path), table_bytes('O'), "the bytes on disk");
    return f.text;
  });
}

TEST(PosixFilesAsPlayer, TheGroupIsKeptWhereThePlayerMaySetIt) {
  const gid_t shared = second_group();
  if (shared == kNoGroup) GTEST_SKIP() << "the player has no second group here";
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(path, table_bytes('O'));
    f.expect(::chown(path.c_str(), static_cast<uid_t>(-1), shared) == 0, "chgrp to the second group");
    f.expect(::chmod(path.c_str(), 0660) == 0, "chmod");
    std::string reason;
    f.expect(posix::replace_file(path, table_bytes('N'), reason), "the save failed: " + reason);
    f.expect(status_of(path).st_gid == shared, "the group was not kept");
    f.expect_eq(mode_of(path), "0660", "the mode");
    f.expect_eq(read_bytes(path), table_bytes('N'), "the bytes");
    return f.text;
  });
}

// In a folder whose group new files take (the set-group-id bit), a file of
// the player's own group stays in it.
TEST(PosixFilesAsPlayer, TheGroupIsKeptInAFolderThatGivesNewFilesItsOwn) {
  const gid_t shared = second_group();
  if (shared == kNoGroup) GTEST_SKIP() << "the player has no second group here";
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    write_bytes(path, table_bytes('O'));
    f.expect(::chmod(path.c_str(), 0640) == 0, "chmod");
    f.expect(::chown(dir.path().c_str(), static_cast<uid_t>(-1), shared) == 0, "chgrp of the folder");
    f.expect(::chmod(dir.path().c_str(), 02770) == 0, "chmod of the folder");
    std::string reason;
    f.expect(posix::replace_file(path, table_bytes('N'), reason), "the save failed: " + reason);
    f.expect(status_of(path).st_gid == ::getegid(), "the file took the folder's group");
    f.expect_eq(mode_of(path), "0640", "the mode");
    return f.text;
  });
}

// --- saves at once, and failures late in a save ---

// Copies of the game that update the file at once: each update adds one to
// the number the file holds, after a pause between reading it and saving,
// as long as any save takes. None may be lost. Returns what went wrong.
std::string update_at_once(const std::string& path) {
  constexpr int kCopies = 4, kUpdates = 15;
  Findings f;
  std::vector<pid_t> copies;
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
      for (int i = 0; i < kUpdates; ++i) {
        std::string reason;
        const bool ok = posix::update_file(
            path,
            [](const StoredFile& now) {
              const long count = now.status == StoredFile::Status::kRead ? std::atol(now.bytes.c_str()) : 0;
              ::usleep(2000);
              return std::optional<std::string>(std::to_string(count + 1) + ",\"" + std::string(3000, 'u') +
                                                "\"\r\n");
            },
            reason);
        if (!ok) ::_exit(1);
      }
      ::_exit(0);
    }
    copies.push_back(child);
  }
  for (pid_t child : copies) {
    int status = 0;
    ::waitpid(child, &status, 0);
    f.expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "an update failed");
  }
  const StoredFile read = posix::read_file(path);
  f.expect_eq(std::to_string(std::atol(read.bytes.c_str())), std::to_string(kCopies * kUpdates),
              "the count after every update");
  f.expect(other_files(fs::path(path).parent_path(), {"HIGHSCOR"}).empty(), "a file was left beside it");
  return f.text;
}

TEST(PosixUpdateFile, CopiesOfTheGameThatSaveAtOnceEachBuildOnTheOthers) {
  TempFolder dir;
  EXPECT_EQ(update_at_once(dir.file("HIGHSCOR")), "");
}

TEST(PosixFilesAsPlayer, CopiesOfTheGameThatRewriteInPlaceAtOnceEachBuildOnTheOthers) {
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  EXPECT_AS_PLAYER(dir, [&] {
    write_bytes(path, "0\r\n");
    ReadOnlyFolder read_only(dir);
    if (!read_only.ok()) return std::string("chmod of the folder");
    return update_at_once(path);
  });
}

// A rewrite in place whose disk fails on the way, played by one system
// call that fails: before the copy of the new bytes is whole in the
// journal the old table stays and the save fails; once it is whole the new
// table is kept, the save holds with the error told, and the next reading
// finishes it.
TEST(PosixFilesAsPlayer, ARewriteInPlaceThatFailsLateKeepsTheNewTable) {
  const struct {
    const char* what;
    long call;
    bool kept;
  } cases[] = {
      {"the flush of the journal", SYS_fsync, false},
      {"the cut once the new bytes are written", SYS_ftruncate, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.file("HIGHSCOR");
    EXPECT_AS_PLAYER(dir, [&] {
      Findings f;
      write_bytes(path, table_bytes('O'));
      ReadOnlyFolder read_only(dir);
      f.expect(read_only.ok(), "chmod of the folder");
      int fds[2];
      if (::pipe(fds) != 0) return std::string("pipe failed");
      const pid_t saver = ::fork();
      if (saver == 0) {
        ::close(fds[0]);
        if (!testing::fail_call(c.call, EIO)) ::_exit(3);
        std::string reason;
        const std::string said = (posix::replace_file(path, table_bytes('N'), reason) ? "saved: " : "failed: ") + reason;
        ::_exit(::write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 2);
      }
      ::close(fds[1]);
      char said[256] = {};
      const ssize_t n = ::read(fds[0], said, sizeof said - 1);
      ::close(fds[0]);
      int status = 0;
      ::waitpid(saver, &status, 0);
      f.expect(n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the saver did not finish");
      f.expect_eq(said, c.kept ? "saved: Input/output error" : "failed: Input/output error", "the save said");
      const std::string want = table_bytes(c.kept ? 'N' : 'O');
      f.expect_eq(posix::read_file(path).bytes, want, "the table read next");
      f.expect_eq(read_bytes(path), want, "the file once read");
      return f.text;
    });
  }
}

// Root saving a player's file leaves it the player's: else the player could
// no longer write it, and a read-only file is never replaced.
TEST(PosixReplaceFile, RootKeepsThePlayersOwnershipOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file as another user's";
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  write_bytes(path, table_bytes('O'));
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string reason;
  ASSERT_TRUE(posix::replace_file(path, table_bytes('N'), reason)) << reason;
  EXPECT_EQ(status_of(path).st_uid, kNobody);
  EXPECT_EQ(status_of(path).st_gid, kNogroup);
  EXPECT_EQ(mode_of(path), "0640");
  EXPECT_EQ(read_bytes(path), table_bytes('N'));
}

// A group the player is not in cannot be given to the new file: the save
// still succeeds, with the player's own group and the old permission bits.
TEST(PosixFilesAsPlayer, AGroupThePlayerIsNotInGivesWayToTheScores) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the player's file a foreign group";
  TempFolder dir;
  const std::string path = dir.file("HIGHSCOR");
  write_bytes(path, table_bytes('O'));
  ASSERT_EQ(::chown(path.c_str(), kNobody, kForeignGroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  EXPECT_AS_PLAYER(dir, [&] {
    Findings f;
    std::string reason;
    f.expect(posix::replace_file(path, table_bytes('N'), reason), "the save failed: " + reason);
    f.expect(status_of(path).st_gid == ::getegid(), "the file has not the player's group");
    f.expect_eq(mode_of(path), "0664", "the mode");
    f.expect_eq(read_bytes(path), table_bytes('N'), "the bytes");
    return f.text;
  });
}

}  // namespace
}  // namespace vx
