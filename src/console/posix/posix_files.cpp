#include "console/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vx::posix {

namespace {

std::string error_text(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports a failure of the close itself (a delayed write error).
  int close_now() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The directory part of `path` ("." when it has none) and its file name.
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a new file of a name nobody else uses, beside `path`: a dot, the
// file's name, this process's id and a counter. Mode 0644, less the umask;
// the caller gives it the old file's mode afterwards.
int create_temporary(const std::string& path, std::string& temp_path, int& error) {
  static std::atomic<unsigned> counter{0};
  std::size_t slash = path.rfind('/');
  std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp_path = prefix + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".new";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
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

// Whether what stands at `path` may be replaced by the new file: nothing, a
// symbolic link (replaced itself, its target untouched) or a regular file
// that can be read. A directory, a pipe or a device is left alone, and so is
// a file that could not be read, since its scores were never loaded and
// replacing it would lose them.
bool may_replace(const std::string& path, struct stat& info, bool& regular, std::string& reason) {
  regular = false;
  if (::lstat(path.c_str(), &info) != 0) return true;  // nothing there (or the folder fails later)
  if (S_ISLNK(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode)) {
    reason = error_text(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    reason = error_text(errno);
    return false;
  }
  ::close(fd);
  regular = true;
  return true;
}

// Gives the new file the old one's permission bits and, where the player
// may set it, its group. The group the new file was given is the player's
// or, in a folder with the set-group-id bit, the folder's: either may differ
// from the old file's. Failing that the new file keeps its own mode and
// group: the scores are safe either way, so nothing is reported.
void keep_mode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_gid != old.st_gid &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not a group of the player's: the new file keeps the one it has.
  }
  // After the group, which may clear bits as it changes.
  ::fchmod(fd, old.st_mode & 0777);
}

// Writes the whole of `bytes` to `fd` and flushes it to disk.
bool write_and_sync(int fd, std::string_view bytes, int& error) {
  if (!write_all(fd, bytes, error)) return false;
  if (::fsync(fd) != 0) {
    error = errno;
    return false;
  }
  return true;
}

// The regular file at `path`, rewritten where it stands: for a file the
// player may write in a folder the player may not. Not atomic (a crash in
// the middle leaves a short file), which is why it is only the fallback.
bool rewrite_in_place(const std::string& path, std::string_view bytes, int& error) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) {
    error = errno;
    return false;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = EINVAL;
    return false;
  }
  if (::ftruncate(file.get(), 0) != 0) {
    error = errno;
    return false;
  }
  bool ok = write_and_sync(file.get(), bytes, error);
  if (file.close_now() != 0 && ok) {
    error = errno;
    ok = false;
  }
  return ok;
}

}  // namespace

StoredFile read_file(const std::string& path) {
  StoredFile result;
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT) {
      result.status = StoredFile::Status::kMissing;
    } else {
      result.reason = error_text(errno);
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
  result.bytes.resize(Machine::kReadLimit + 1);
  std::size_t got = 0;
  while (got < result.bytes.size()) {
    ssize_t n = ::read(file.get(), result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.reason = error_text(errno);
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  result.cut = got > Machine::kReadLimit;
  result.bytes.resize(result.cut ? Machine::kReadLimit : got);
  result.status = StoredFile::Status::kRead;
  return result;
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& reason) {
  struct stat old {};
  bool regular = false;
  if (!may_replace(path, old, regular, reason)) return false;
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
  bool ok = write_and_sync(file.get(), bytes, error);
  if (file.close_now() != 0 && ok) {
    error = errno;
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
