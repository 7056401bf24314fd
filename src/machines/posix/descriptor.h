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
