#include "machines/sdl/disk_capture.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

namespace vx {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes all of `bytes`; false once the file takes no more (a full disk),
// after which the rest is dropped.
bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool DiskCapture::prepare() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || ::strcasecmp(driver, "disk") != 0 || prepared()) return prepared();
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  path_ = file != nullptr && *file != '\0' ? file : "sdlaudio.raw";  // SDL's own default
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const std::string name = "/proc/self/fd/" + std::to_string(fds[1]);
  if (::access(name.c_str(), W_OK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  ::setenv("SDL_DISKAUDIOFILE", name.c_str(), 1);
  return true;
}

bool DiskCapture::start() {
  if (started_ || !prepared()) return file_fd_ >= 0;
  started_ = true;
  do {
    file_fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (file_fd_ < 0 && errno == EINTR);
  if (file_fd_ < 0) return false;
  copier_ = std::thread([this] { copy(); });
  return true;
}

void DiskCapture::copy() {
  pthread_setname_np(pthread_self(), "vx-capture");
  char buffer[16384];
  bool writable = true;
  for (;;) {
    const ssize_t n = ::read(read_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // every writer gone: the run is over
    if (writable) writable = write_all(file_fd_, buffer, static_cast<std::size_t>(n));
  }
}

void DiskCapture::finish() {
  // Our end of the pipe closed, the copier reads to the end and stops.
  close_fd(write_fd_);
  if (copier_.joinable()) copier_.join();
  close_fd(read_fd_);
  close_fd(file_fd_);
}

}  // namespace vx
