#include "machines/posix/recording_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "machines/posix/folder.h"
#include "machines/posix/posix_clock.h"

namespace vx::posix {

namespace {

// The end of the name of a new recording's file, until it takes its place
// (leftover_name): the same for every recording and export, whatever its
// name.
constexpr std::string_view kRecordingSuffix = ".recording";

std::string cannot(const char* what, const std::string& path, const std::string& reason) {
  return std::string("cannot ") + what + " " + path + ": " + reason;
}

std::string error_text(int error) { return std::strerror(error); }

std::int64_t monotonic_ms() { return monotonic_ns() / 1'000'000; }

std::string too_large(const std::string& path) {
  return cannot("read", path,
                "larger than " + std::to_string(kMaxRecordingBytes / (1024 * 1024)) + " MiB, more than any recording");
}

// Whether the player may write the file described by `info`. Root may write
// anything, but a file whose write bits are all off is still one the owner
// meant to keep as it is.
bool may_write(const std::string& path, const struct stat& info) {
  if (::geteuid() == 0) return (info.st_mode & 0222) != 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether `a` and `b` name the same entry, whether or not anything stands
// there yet: the same name in the same folder.
bool same_entry(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>(".", path);
    return std::pair<std::string, std::string>(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
  };
  const auto [folder_a, name_a] = split(a);
  const auto [folder_b, name_b] = split(b);
  struct stat info_a {}, info_b {};
  return name_a == name_b && ::stat(folder_a.c_str(), &info_a) == 0 && ::stat(folder_b.c_str(), &info_b) == 0 &&
         info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

// Whether the device `info` describes is the terminal open at
// `terminal_fd`: the same device, or /dev/tty, the controlling terminal,
// where that is the same terminal.
bool is_terminal(const struct stat& info, int terminal_fd) {
  if (terminal_fd < 0 || !S_ISCHR(info.st_mode) || ::isatty(terminal_fd) == 0) return false;
  struct stat terminal {}, controlling {};
  if (::fstat(terminal_fd, &terminal) == 0 && terminal.st_rdev == info.st_rdev) return true;
  return ::stat("/dev/tty", &controlling) == 0 && controlling.st_rdev == info.st_rdev &&
         ::tcgetsid(terminal_fd) == ::getsid(0);
}

}  // namespace

bool read_recording(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  // Without O_NONBLOCK, opening a pipe that nobody writes would wait for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = cannot("read", path, error_text(errno));
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = cannot("read", path, error_text(errno));
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = cannot("read", path, error_text(EISDIR));
    return false;
  }
  const bool stream = !S_ISREG(info.st_mode);
  if (!stream && static_cast<std::uint64_t>(info.st_size) > kMaxRecordingBytes) {
    error = too_large(path);
    return false;
  }
  const std::int64_t give_up_ms = monotonic_ms() + kRecordingStreamSeconds * 1000;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (text.size() + static_cast<std::size_t>(n) > kMaxRecordingBytes) {
        error = too_large(path);
        text.clear();
        return false;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // A pipe of that name that nobody writes yet reads as ended: give its
      // writer the same while to come.
      if (!S_ISFIFO(info.st_mode) || !text.empty()) return true;
      if (monotonic_ms() > give_up_ms) {
        error = cannot("read", path, "nothing came within " + std::to_string(kRecordingStreamSeconds) + " seconds");
        return false;
      }
      ::usleep(10'000);
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A pipe or a device with nothing to read yet: wait for it a while.
      const std::int64_t left = give_up_ms - monotonic_ms();
      if (left <= 0) {
        error = cannot("read", path,
                       "it did not end within " + std::to_string(kRecordingStreamSeconds) + " seconds");
        text.clear();
        return false;
      }
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    } else {
      error = cannot("read", path, error_text(errno));
      text.clear();
      return false;
    }
    if (stream && monotonic_ms() > give_up_ms) {
      error = cannot("read", path, "it did not end within " + std::to_string(kRecordingStreamSeconds) + " seconds");
      text.clear();
      return false;
    }
  }
}

RecordingFile::~RecordingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (mode_ == Mode::kNewFile && !committed_) ::unlink(temp_path_.c_str());
}

bool RecordingFile::open(const std::string& path, const std::string& keep, std::string& error, int terminal_fd) {
  path_ = path;
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    error = cannot("write", path, error_text(errno));
    return false;
  }
  struct stat link {};
  if (!exists && ::lstat(path.c_str(), &link) == 0) {
    // A symbolic link to nothing: there is no file of that name to replace.
    error = cannot("write", path, error_text(ENOENT));
    return false;
  }
  if (!exists && same_entry(path, keep)) {
    // The high-score file is not there yet, but the game makes it there.
    error = cannot("write", path, "it is the high-score file");
    return false;
  }
  if (exists) {
    struct stat kept {};
    if (::stat(keep.c_str(), &kept) == 0 && kept.st_dev == info.st_dev && kept.st_ino == info.st_ino) {
      error = cannot("write", path, "it is the high-score file");
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      error = cannot("write", path, error_text(EISDIR));
      return false;
    }
    if (is_terminal(info, terminal_fd)) {
      // The recording would be drawn over by the game, and lost.
      error = cannot("write", path, "it is the terminal the game is shown on");
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A pipe or a device: nothing there is lost by writing to it. Opened
      // without waiting, since a pipe with no reader would never open.
      fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) {
        error = cannot("write", path, error_text(errno));
        return false;
      }
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      mode_ = Mode::kStream;
      return true;
    }
    if (!may_write(path, info)) {
      error = cannot("write", path, error_text(EACCES));
      return false;
    }
    // Beside the file itself, where a link points.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) {
        error = cannot("write", path, error_text(errno));
        return false;
      }
      path_ = resolved;
    }
  }

  const std::size_t slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  {
    Folder in;
    std::string ignored;
    int ignored_error = 0;
    if (in.open_for(path_, ignored, ignored_error)) remove_leftovers(in, "", kRecordingSuffix);
  }
  int create_error = 0;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp_path_ = folder + leftover_name(base, ::getpid(), attempt, kRecordingSuffix);
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    create_error = errno;
    if (fd_ >= 0 || create_error != EEXIST) break;
  }
  if (fd_ >= 0) {
    if (exists) ::fchmod(fd_, info.st_mode & 0777);
    mode_ = Mode::kNewFile;
    return true;
  }
  if (exists && (create_error == EACCES || create_error == EPERM || create_error == EROFS)) {
    // A file the player may write in a folder the player may not: it is
    // rewritten where it stands, once the game has started.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0) {
      mode_ = Mode::kInPlace;
      return true;
    }
    create_error = errno;
  }
  error = cannot("write", path, error_text(create_error));
  return false;
}

bool RecordingFile::write_now(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_ = cannot("write", path_, error_text(errno));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RecordingFile::write(std::string_view line) {
  if (fd_ < 0 || !failure_.empty()) return;
  if (mode_ == Mode::kInPlace && !committed_) {
    waiting_.append(line);
    return;
  }
  write_now(line);
}

bool RecordingFile::commit(std::string& error) {
  if (fd_ < 0 || committed_) return committed_;
  switch (mode_) {
    case Mode::kNewFile:
      if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        error = cannot("write", path_, error_text(errno));
        return false;
      }
      break;
    case Mode::kInPlace:
      if (::ftruncate(fd_, 0) != 0) {
        error = cannot("write", path_, error_text(errno));
        return false;
      }
      committed_ = true;
      write_now(waiting_);
      waiting_.clear();
      break;
    case Mode::kStream:
    case Mode::kClosed: break;
  }
  committed_ = true;
  return true;
}

}  // namespace vx::posix
