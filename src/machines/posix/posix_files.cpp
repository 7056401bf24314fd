#include "machines/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string_view>

#include "machines/posix/descriptor.h"
#include "machines/posix/in_place_save.h"

namespace vx::posix {

namespace {

constexpr int kNoFollow = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
constexpr const char* kLinkReason = "the file is a symbolic link";
constexpr const char* kReadOnlyReason = "the file is read-only";

// The directory part of `path` ("." when it has none) and its file name.
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of a save's new file: a dot, the file's name, the saving
// process's id, a counter and ".new".
std::string temporary_name(const std::string& base, pid_t pid, unsigned counter) {
  return "." + base + "." + std::to_string(pid) + "." + std::to_string(counter) + ".new";
}

// A number as temporary_name writes it: decimal digits, no leading zero but
// for 0 itself, not beyond `largest`.
bool read_number(std::string_view& text, long long largest, long long& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    if (value > largest) return false;
    ++digits;
  }
  if (digits == 0 || (digits > 1 && text[0] == '0')) return false;
  text.remove_prefix(digits);
  return true;
}

// The process id in `name` when it is the name of a new file of a save of
// `base`; 0 when it is not.
pid_t saver_of(std::string_view name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  long long pid = 0, counter = 0;
  if (!read_number(name, INT_MAX, pid) || pid == 0 || name.substr(0, 1) != ".") return 0;
  name.remove_prefix(1);
  if (!read_number(name, UINT_MAX, counter) || name != ".new") return 0;
  return static_cast<pid_t>(pid);
}

// Removes what saves killed half way left beside `path`: new files of our
// own name pattern, regular and the player's, whose process no longer runs.
// A save of another copy of the game going on right now is left alone.
void remove_leftovers(const std::string& path) {
  const std::string base = name_of(path);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory_of(path).c_str()), ::closedir);
  if (!dir) return;
  const int dir_fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t saver = saver_of(entry->d_name, base);
    if (saver == 0 || saver == ::getpid()) continue;
    if (::kill(saver, 0) == 0 || errno != ESRCH) continue;  // it runs (maybe as another user)
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
}

// Creates the new file of a save beside `path`, of a name nobody else uses.
// Mode 0644, less the umask; the caller gives it the old file's mode
// afterwards.
int create_temporary(const std::string& path, std::string& temp_path, int& error) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = directory_of(path);
  const std::string prefix = path.rfind('/') == std::string::npos ? std::string() : dir + "/";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp_path = prefix + temporary_name(name_of(path), ::getpid(), counter++);
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoFollow, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// Makes the rename itself durable. A failure here leaves a whole file either
// way, so it is not reported.
void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether what stands at `path` may be replaced: nothing, or a regular file
// that the player may read (else its scores were never loaded, and
// replacing it would lose them) and may write. A file without a write bit is
// read-only for root too, whom the permissions do not bind. A symbolic
// link, a directory, a pipe or a device is left alone.
bool may_replace(const std::string& path, struct stat& info, bool& regular, std::string& reason) {
  regular = false;
  if (::lstat(path.c_str(), &info) != 0) return true;  // nothing there (or the folder fails later)
  if (S_ISLNK(info.st_mode)) {
    reason = kLinkReason;
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = error_text(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  for (int mode : {O_RDONLY, O_WRONLY}) {
    if (mode == O_WRONLY && (info.st_mode & 0222) == 0) {
      reason = kReadOnlyReason;
      return false;
    }
    Descriptor file(::open(path.c_str(), mode | kNoFollow));
    if (file.get() < 0) {
      reason = errno == ELOOP ? kLinkReason : error_text(errno);
      return false;
    }
  }
  regular = true;
  return true;
}

// Gives the new file the old one's owner, group and permission bits, as far
// as the player may set them: the owner only root may give; the group, one
// of the player's. The group the new file was given is the player's or, in a
// folder with the set-group-id bit, the folder's: either may differ from the
// old file's. Failing that the new file keeps its own owner, group and mode:
// the scores are safe either way, so nothing is reported.
void keep_mode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid) {
    // Not root: the group alone, where it is one of the player's.
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not a group of the player's: the new file keeps the one it has.
    }
  }
  // After the owner and group, whose change may clear bits.
  ::fchmod(fd, old.st_mode & 0777);
}

// The regular file at `path`, rewritten where it stands: for a file the
// player may write in a folder the player may not (in_place_save.h).
bool rewrite_in_place(const std::string& path, std::string_view bytes, int& error) {
  Descriptor file(::open(path.c_str(), O_RDWR | kNoFollow));
  if (file.get() < 0) {
    error = errno;
    return false;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = EINVAL;
    return false;
  }
  bool ok = save_in_place(file.get(), bytes, error);
  if (const int closing = file.close_now(); closing != 0 && ok) {
    error = closing;
    ok = false;
  }
  return ok;
}

}  // namespace

StoredFile read_file(const std::string& path) {
  StoredFile result;
  Descriptor file(::open(path.c_str(), O_RDONLY | kNoFollow));
  if (file.get() < 0) {
    const int error = errno;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      result.symbolic_link = true;
      result.reason = kLinkReason;
    } else if (error == ENOENT) {
      result.status = StoredFile::Status::kMissing;
    } else {
      result.reason = error_text(error);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    result.reason = error_text(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.reason = S_ISDIR(info.st_mode) ? error_text(EISDIR) : "not a regular file";
    return result;
  }
  // One byte beyond the limit tells whether the file goes on.
  int error = 0;
  if (!read_settled(path, file.get(), Machine::kReadLimit + 1, result.bytes, error)) {
    result.bytes.clear();
    result.reason = error_text(error);
    return result;
  }
  result.cut = result.bytes.size() > Machine::kReadLimit;
  if (result.cut) result.bytes.resize(Machine::kReadLimit);
  result.status = StoredFile::Status::kRead;
  return result;
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& reason) {
  if (reads_as_journal(bytes)) {
    reason = "the bytes end as an interrupted save does";
    return false;
  }
  struct stat old {};
  bool regular = false;
  if (!may_replace(path, old, regular, reason)) return false;
  remove_leftovers(path);
  std::string temp_path;
  int error = 0;
  int fd = create_temporary(path, temp_path, error);
  if (fd < 0) {
    // No new file can be made beside it: a file the player may write in a
    // folder the player may not. Rewrite it where it stands rather than
    // lose the new scores.
    if (regular && (error == EACCES || error == EPERM || error == EROFS)) {
      int in_place_error = 0;
      if (rewrite_in_place(path, bytes, in_place_error)) return true;
      error = in_place_error;  // why the file itself could not be written
    }
    reason = error_text(error);
    return false;
  }
  Descriptor file(fd);
  if (regular) keep_mode(file.get(), old);
  bool ok = write_all_at(file.get(), bytes, 0, error) && sync(file.get(), error);
  if (const int closing = file.close_now(); closing != 0 && ok) {
    error = closing;
    ok = false;
  }
  if (ok && ::rename(temp_path.c_str(), path.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp_path.c_str());
    reason = error_text(error);
    return false;
  }
  sync_directory(directory_of(path));
  return true;
}

}  // namespace vx::posix
