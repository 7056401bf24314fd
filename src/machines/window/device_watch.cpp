#include "machines/window/device_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vx::window {
namespace {

// Reads all there is in `fd`: false once the file has hung up (its end of
// file, or an error such as the ENODEV of a device unplugged).
bool drain(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) continue;
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

bool DeviceWatch::start(std::function<void()> wake) {
  if (started()) return true;
  control_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (control_ < 0) return false;
  wake_ = std::move(wake);
  stopping_ = false;
  // The thread takes no signal: each goes to the program's own threads, as
  // it would without the watch.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(&DeviceWatch::run, this);
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started()) {
    ::close(control_);
    control_ = -1;
  }
  return started();
}

void DeviceWatch::stop() {
  if (!started()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  signal();
  // Stopped from its own thread (the wake ended the program: a lost display
  // found while telling SDL), the thread cannot wait for itself: it ends
  // with the program, its files with it.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  thread_.join();
  for (const File& file : files_) ::close(file.fd);
  for (int fd : to_close_) ::close(fd);
  files_.clear();
  to_close_.clear();
  hung_up_.clear();
  ::close(control_);
  control_ = -1;
}

bool DeviceWatch::watch(int id, const char* path) {
  if (!started() || path == nullptr) return false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  forget(id);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    files_.push_back({id, fd});
  }
  signal();
  return true;
}

void DeviceWatch::forget(int id) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto file = std::find_if(files_.begin(), files_.end(), [id](const File& f) { return f.id == id; });
    if (file == files_.end()) return;
    // The thread may be polling it: the thread closes it, once it no
    // longer does.
    to_close_.push_back(file->fd);
    files_.erase(file);
  }
  signal();
}

std::vector<int> DeviceWatch::take_hung_up() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<int> ids;
  ids.swap(hung_up_);
  return ids;
}

void DeviceWatch::signal() {
  const std::uint64_t one = 1;
  // A count already waiting wakes the thread as well: a full one is no loss.
  [[maybe_unused]] const ssize_t written = ::write(control_, &one, sizeof one);
}

void DeviceWatch::run() {
  pthread_setname_np(pthread_self(), "vx-pads");
  std::vector<pollfd> polled;
  std::vector<int> ids;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stopping_) return;
      for (int fd : to_close_) ::close(fd);
      to_close_.clear();
      polled.assign(1, pollfd{control_, POLLIN, 0});
      ids.assign(1, -1);
      for (const File& file : files_) {
        polled.push_back({file.fd, POLLIN, 0});
        ids.push_back(file.id);
      }
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    if ((polled[0].revents & POLLIN) != 0) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t got = ::read(control_, &count, sizeof count);
    }
    bool woke = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (std::size_t i = 1; i < polled.size(); ++i) {
        const short events = polled[i].revents;
        const int id = ids[i];
        const int fd = polled[i].fd;
        const auto file =
            std::find_if(files_.begin(), files_.end(), [id, fd](const File& f) { return f.id == id && f.fd == fd; });
        // A file forgotten meanwhile wakes nobody.
        if (events == 0 || file == files_.end()) continue;
        bool gone = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if ((events & POLLIN) != 0 && !drain(fd)) gone = true;
        woke = true;
        if (!gone) continue;
        // Watched no more: a file that hung up would wake the thread for good.
        ::close(fd);
        files_.erase(file);
        hung_up_.push_back(id);
      }
    }
    if (woke) wake_();
  }
}

}  // namespace vx::window
