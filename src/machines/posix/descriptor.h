#pragma once
// A file descriptor that is closed when it goes out of scope, and the whole
// reads and writes that the files need.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::posix {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now and reports a failure of the close itself (a delayed write
  // error): 0, or the error number.
  int close_now();

 private:
  int fd_;
};

// An flock of a file or a folder, held for as long as it lives. Another
// copy of the game holds it for a few milliseconds at most; one that is
// stopped (Ctrl-Z) could hold it for good, so the wait ends after about a
// second. A file system without such locks lets the work go on unlocked.
class FileLock {
 public:
  // `operation`: LOCK_SH or LOCK_EX.
  FileLock(int fd, int operation);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }
  void release();
  // Another process held it for all of the wait.
  bool busy() const { return busy_; }

 private:
  int fd_;
  bool held_ = false;
  bool busy_ = false;
};

// The system's one-line text for an error number.
std::string error_text(int error);

// Writes all of `bytes` at `offset`. False with `error` set when a write fails.
bool write_all_at(int fd, std::string_view bytes, off_t offset, int& error);

// Writes all of `bytes` where the descriptor stands (a file, a pipe). False
// when a write fails or writes nothing.
bool write_all(int fd, std::string_view bytes);

// Reads up to `count` bytes from `offset` on, fewer where the file ends.
bool read_at(int fd, std::size_t count, off_t offset, std::string& out, int& error);

// Flushes the file to the disk.
bool sync(int fd, int& error);

}  // namespace vx::posix
