#include "machines/posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>

#include "machines/posix/descriptor.h"
#include "machines/posix/folder.h"
#include "machines/posix/in_place_save.h"

namespace vx::posix {

namespace {

constexpr int kNoFollow = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
constexpr const char* kLinkReason = "the file is a symbolic link";
constexpr const char* kReadOnlyReason = "the file is read-only";
constexpr const char* kNotRegularReason = "not a regular file";
// The end of the name of a save's new file (leftover_name).
constexpr std::string_view kNewSuffix = ".new";

// Why what `info` describes is no file to read or replace: a symbolic link,
// a directory, or anything else that is not a regular file (a pipe, a
// socket, a device); "" for a regular file.
std::string not_a_file(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return kLinkReason;
  if (S_ISDIR(info.st_mode)) return error_text(EISDIR);
  if (!S_ISREG(info.st_mode)) return kNotRegularReason;
  return "";
}

// Creates the new file of a save in the folder, of a name nobody else uses.
// Mode 0644, less the umask; the caller gives it the old file's mode
// afterwards.
int create_temporary(const Folder& folder, std::string& temp_name, int& error) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp_name = leftover_name(folder.name(), ::getpid(), counter++, kNewSuffix);
    int fd = ::openat(folder.fd(), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoFollow, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// Whether what stands at the name may be replaced: nothing, or a regular
// file that the player may read (else its scores were never loaded, and
// replacing it would lose them) and may write. A file without a write bit is
// read-only for root too, whom the permissions do not bind. A symbolic
// link, a directory, a pipe or a device is left alone.
bool may_replace(const Folder& folder, struct stat& info, bool& regular, std::string& reason) {
  regular = false;
  if (::fstatat(folder.fd(), folder.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;  // nothing there
  reason = not_a_file(info);
  if (!reason.empty()) return false;
  for (int mode : {O_RDONLY, O_WRONLY}) {
    if (mode == O_WRONLY && (info.st_mode & 0222) == 0) {
      reason = kReadOnlyReason;
      return false;
    }
    Descriptor file(::openat(folder.fd(), folder.name().c_str(), mode | kNoFollow));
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

// The regular file rewritten where it stands: for a file the player may
// write in a folder the player may not (in_place_save.h).
InPlaceResult rewrite_in_place(const Folder& folder, std::string_view bytes, int& error) {
  Descriptor file(::openat(folder.fd(), folder.name().c_str(), O_RDWR | kNoFollow));
  if (file.get() < 0) {
    error = errno;
    return InPlaceResult::kFailed;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = EINVAL;
    return InPlaceResult::kFailed;
  }
  InPlaceResult result = save_in_place(file.get(), bytes, error);
  if (const int closing = file.close_now(); closing != 0 && result == InPlaceResult::kSaved) {
    // A write error told only by the close: the new bytes, with no
    // journal left behind them, are not known to have reached the disk.
    error = closing;
    result = InPlaceResult::kFailed;
  }
  return result;
}

// The file in `folder`, read (read_file's contract).
StoredFile read_in(const Folder& folder) {
  StoredFile result;
  Descriptor file(::openat(folder.fd(), folder.name().c_str(), O_RDONLY | kNoFollow));
  if (file.get() < 0) {
    const int error = errno;
    struct stat info {};
    if (::fstatat(folder.fd(), folder.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (error == ENOENT) result.status = StoredFile::Status::kMissing;
      else result.reason = error_text(error);
    } else {
      // What cannot be opened is told as the save tells it (a socket cannot
      // be opened at all); a regular file, by the system's reason.
      result.symbolic_link = S_ISLNK(info.st_mode);
      result.reason = not_a_file(info);
      if (result.reason.empty()) result.reason = error_text(error);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    result.reason = error_text(errno);
    return result;
  }
  result.reason = not_a_file(info);
  if (!result.reason.empty()) return result;
  // One byte beyond the limit tells whether the file goes on.
  int error = 0;
  if (!read_settled(folder.fd(), folder.name(), file.get(), Machine::kReadLimit + 1, result.bytes, error)) {
    result.bytes.clear();
    result.reason = error_text(error);
    return result;
  }
  result.cut = result.bytes.size() > Machine::kReadLimit;
  if (result.cut) result.bytes.resize(Machine::kReadLimit);
  result.status = StoredFile::Status::kRead;
  return result;
}

// The file in `folder`, replaced (replace_file's contract).
bool replace_in(const Folder& folder, std::string_view bytes, std::string& reason) {
  if (reads_as_journal(bytes)) {
    reason = "the bytes end as an interrupted save does";
    return false;
  }
  struct stat old {};
  bool regular = false;
  if (!may_replace(folder, old, regular, reason)) return false;
  remove_leftovers(folder, folder.name(), kNewSuffix);
  std::string temp_name;
  int error = 0;
  int fd = create_temporary(folder, temp_name, error);
  if (fd < 0) {
    // No new file can be made beside it: a file the player may write in a
    // folder the player may not. Rewrite it where it stands rather than
    // lose the new scores.
    if (regular && (error == EACCES || error == EPERM || error == EROFS)) {
      int in_place_error = 0;
      switch (rewrite_in_place(folder, bytes, in_place_error)) {
        case InPlaceResult::kSaved: return true;
        case InPlaceResult::kKept: reason = error_text(in_place_error); return true;
        case InPlaceResult::kFailed: error = in_place_error; break;  // why the file itself could not be written
      }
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
  if (ok && ::renameat(folder.fd(), temp_name.c_str(), folder.fd(), folder.name().c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlinkat(folder.fd(), temp_name.c_str(), 0);
    reason = error_text(error);
    return false;
  }
  // Makes the rename itself durable. A failure here leaves a whole file
  // either way, so it is not reported.
  if (folder.readable()) ::fsync(folder.fd());
  return true;
}

}  // namespace

StoredFile read_file(const std::string& path) {
  Folder folder;
  int error = 0;
  StoredFile result;
  if (!folder.open_for(path, result.reason, error)) {
    // No such folder: no such file either.
    if (error == ENOENT) {
      result.status = StoredFile::Status::kMissing;
      result.reason.clear();
    }
    return result;
  }
  return read_in(folder);
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& reason) {
  Folder folder;
  int error = 0;
  return folder.open_for(path, reason, error) && replace_in(folder, bytes, reason);
}

bool update_file(const std::string& path, const FileUpdate& update, std::string& reason) {
  Folder folder;
  int error = 0;
  if (!folder.open_for(path, reason, error)) return false;
  // Every copy of the game that saves in this folder waits here for the
  // others: the file is read and replaced by one at a time.
  std::optional<FileLock> lock;
  if (folder.readable()) lock.emplace(folder.fd(), LOCK_EX);
  return apply_update(read_in(folder), update, reason,
                      [&](const std::string& bytes) { return replace_in(folder, bytes, reason); });
}

}  // namespace vx::posix
