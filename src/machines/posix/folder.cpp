#include "machines/posix/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "machines/posix/descriptor.h"

namespace vx::posix {

namespace {

// The folders held now, the latest last.
std::vector<const HeldFolder*>& held_folders() {
  static std::vector<const HeldFolder*> folders;
  return folders;
}

// The folder that `path` lies in, as it is to be opened, and the file's name.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `text` when it is a number as leftover_name writes one: decimal digits,
// no leading zero but for 0 itself, not beyond `largest`; else -1.
long long number_in(std::string_view text, long long largest) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > largest) return -1;
  }
  return value;
}

// The process id in `name` when leftover_name gives it for `base` (empty:
// any) and `suffix`; 0 when it is no such name.
pid_t owner_of(std::string_view name, std::string_view base, std::string_view suffix) {
  if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return 0;
  name.remove_suffix(suffix.size());
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || number_in(name.substr(dot + 1), UINT_MAX) < 0) return 0;
  name = name.substr(0, dot);
  dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  const long long pid = number_in(name.substr(dot + 1), INT_MAX);
  if (pid <= 0) return 0;
  name = name.substr(0, dot);
  if (name.size() < 2 || name[0] != '.') return 0;
  if (!base.empty() && name.substr(1) != base) return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

Folder::~Folder() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool Folder::open_for(const std::string& path, std::string& reason, int& error) {
  const std::string dir = directory_of(path);
  name_ = name_of(path);
  error = 0;
  for (auto it = held_folders().rbegin(); it != held_folders().rend(); ++it) {
    const HeldFolder& held = **it;
    if (held.path_ != dir) continue;
    // The name must still lead to the folder opened at start-up: else the
    // save would go to a folder that the player no longer finds there.
    struct stat now {};
    if (::lstat(dir.c_str(), &now) != 0 || !S_ISDIR(now.st_mode) || now.st_dev != held.device_ ||
        now.st_ino != held.inode_) {
      reason = kFolderChanged;
      return false;
    }
    fd_ = held.fd_;
    owned_ = false;
    readable_ = held.readable_;
    return true;
  }
  readable_ = true;
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 && errno == EACCES) {
    // A folder the player may search but not list.
    readable_ = false;
    fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd_ < 0) {
    error = errno;
    reason = error_text(error);
    return false;
  }
  owned_ = true;
  return true;
}

HeldFolder::~HeldFolder() {
  auto& folders = held_folders();
  folders.erase(std::remove(folders.begin(), folders.end(), this), folders.end());
  if (fd_ >= 0) ::close(fd_);
}

bool HeldFolder::open(const std::string& path, int& error) {
  constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  readable_ = true;
  int fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) {
    readable_ = false;
    fd = ::open(path.c_str(), O_PATH | kFlags);
  }
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error = errno;
    if (fd >= 0) ::close(fd);
    // A link to something that is no folder reads as no folder.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) error = ELOOP;
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  auto& folders = held_folders();
  if (std::find(folders.begin(), folders.end(), this) == folders.end()) folders.push_back(this);
  return true;
}

std::string leftover_name(std::string_view base, pid_t pid, unsigned counter, std::string_view suffix) {
  // Appended piece by piece: GCC 12 at -O2 mistakes a chain of temporaries
  // here for an overlapping copy (-Wrestrict).
  std::string name = ".";
  name += base;
  name += '.';
  name += std::to_string(pid);
  name += '.';
  name += std::to_string(counter);
  name += suffix;
  return name;
}

void remove_leftovers(const Folder& folder, std::string_view base, std::string_view suffix) {
  if (!folder.readable()) return;
  const int listing = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
  if (!dir) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t owner = owner_of(entry->d_name, base, suffix);
    if (owner == 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // it runs (maybe as another user)
    struct stat info {};
    if (::fstatat(folder.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    ::unlinkat(folder.fd(), entry->d_name, 0);
  }
}

}  // namespace vx::posix
