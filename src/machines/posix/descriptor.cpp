/*
 * Wraps the POSIX calls on descriptors so that callers need not deal with interrupted or partial
 * transfers. The transfer functions loop until the bytes are done, the file ends or a call fails.
 * The lock only borrows its descriptor, which has to stay open until the lock is released.
 */
#include "machines/posix/descriptor.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vx::posix {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close_now() {
  const int result = ::close(fd_);
  // Forgotten even when the close fails, so the destructor cannot close a number that may since
  // belong to another file.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

FileLock::FileLock(int fd, int operation) : fd_(fd) {
  // 100 tries with a pause of 10 ms after each make up the wait of about a second.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::flock(fd_, operation | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    // Any other error ends the wait at once, with the lock neither held nor busy.
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  busy_ = true;
}

void FileLock::release() {
  if (held_) ::flock(fd_, LOCK_UN);
  held_ = false;
}

std::string error_text(int error) { return std::strerror(error); }

bool write_all_at(int fd, std::string_view bytes, off_t offset, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    // After 4 of 10 bytes, the next call writes the other 6 at an offset 4 further on.
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop might never end.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_at(int fd, std::size_t count, off_t offset, std::string& out, int& error) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out.data() + got, count - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      out.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes that the first resize put beyond what was read.
  out.resize(got);
  return true;
}

bool sync(int fd, int& error) {
  if (::fsync(fd) == 0) return true;
  error = errno;
  return false;
}

}  // namespace vx::posix
