// The watch on the game controllers' device files, with named pipes as the
// files: a write is what a device sends, the writer closing is the device
// unplugged.

#include "machines/window/device_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_folder.h"

namespace vx::window {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<int>;

class DeviceWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a file the watch has closed fails rather than ending the test.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &pipe_action_);
  }
  void TearDown() override {
    watch_.stop();
    sigaction(SIGPIPE, &pipe_action_, nullptr);
    for (int fd : writers_) ::close(fd);
  }

  void start() {
    ASSERT_TRUE(watch_.start([this] {
      std::lock_guard<std::mutex> hold(mutex_);
      ++wakes_;
      woken_.notify_all();
    }));
  }
  // A named pipe standing for a device file.
  std::string device(const std::string& name) {
    const std::string path = dir_.file(name);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  // The device's end of it, once the watch has it open.
  int plug(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path << " is not open for reading";
    writers_.push_back(fd);
    return fd;
  }
  void send(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // To a file the watch may have closed already, no longer reading it.
  void send_unread(int fd) {
    const ssize_t sent = ::write(fd, "x", 1);
    EXPECT_TRUE(sent == 1 || (sent < 0 && errno == EPIPE)) << std::strerror(errno);
  }
  void unplug(int fd) {
    ::close(fd);
    std::erase(writers_, fd);
  }

  // The number of wakes once it has grown past `seen` (or `seen` if it has
  // not within `limit`).
  int wakes_after(int seen, std::chrono::milliseconds limit = 2000ms) {
    std::unique_lock<std::mutex> hold(mutex_);
    woken_.wait_for(hold, limit, [&] { return wakes_ > seen; });
    return wakes_;
  }
  int wakes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return wakes_;
  }

  DeviceWatch watch_;
  testing::TempFolder dir_;  // the device files' folder
  std::vector<int> writers_;
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
  struct sigaction pipe_action_ {};
};

TEST_F(DeviceWatchTest, WhatADeviceSendsWakesItsOwnerAndNothingElseDoes) {
  start();
  const std::string pad = device("pad");
  ASSERT_TRUE(watch_.watch(7, pad.c_str()));
  const int fd = plug(pad);
  EXPECT_EQ(wakes_after(0, 200ms), 0) << "woken with nothing sent";

  // Each thing sent wakes it once, however much it is: it is read whole.
  send(fd, "a report");
  ASSERT_EQ(wakes_after(0), 1);
  send(fd, std::string(10000, 'x'));
  const int after_big = wakes_after(1);
  EXPECT_GE(after_big, 2);
  EXPECT_EQ(wakes_after(after_big, 200ms), after_big) << "woken again with nothing new sent";
  EXPECT_EQ(watch_.take_hung_up(), Ids{});
}

TEST_F(DeviceWatchTest, ADeviceThatHangsUpIsToldOnceAndWatchedNoMore) {
  start();
  const std::string first = device("first");
  const std::string second = device("second");
  ASSERT_TRUE(watch_.watch(1, first.c_str()));
  ASSERT_TRUE(watch_.watch(2, second.c_str()));
  const int one = plug(first);
  const int two = plug(second);

  unplug(one);
  const int woken = wakes_after(0);
  ASSERT_GE(woken, 1);
  EXPECT_EQ(watch_.take_hung_up(), Ids{1});
  EXPECT_EQ(watch_.take_hung_up(), Ids{}) << "told twice";
  // A file that hung up stays readable for good: watched still, it would
  // wake the owner without end.
  EXPECT_EQ(wakes_after(woken, 200ms), woken) << "the hung-up file still wakes it";

  // The other device plays on.
  send(two, "x");
  EXPECT_EQ(wakes_after(woken), woken + 1);
  EXPECT_EQ(watch_.take_hung_up(), Ids{});
}

TEST_F(DeviceWatchTest, AForgottenOrReplacedFileNoLongerWakesIt) {
  start();
  const std::string old_file = device("old");
  const std::string new_file = device("new");
  ASSERT_TRUE(watch_.watch(3, old_file.c_str()));
  const int old_fd = plug(old_file);
  // The same controller again, at another file: only the new one counts.
  ASSERT_TRUE(watch_.watch(3, new_file.c_str()));
  const int new_fd = plug(new_file);
  send_unread(old_fd);
  EXPECT_EQ(wakes_after(0, 200ms), 0) << "the file replaced still wakes it";
  send(new_fd, "x");
  ASSERT_EQ(wakes_after(0), 1);

  watch_.forget(3);
  send_unread(new_fd);
  unplug(new_fd);
  EXPECT_EQ(wakes_after(1, 200ms), 1) << "the file forgotten still wakes it";
  EXPECT_EQ(watch_.take_hung_up(), Ids{}) << "a file forgotten told as hung up";
}

TEST_F(DeviceWatchTest, FilesThatCannotBeWatchedAreRefused) {
  const std::string pad = device("pad");
  EXPECT_FALSE(watch_.watch(1, pad.c_str())) << "watched before the watch started";
  start();
  EXPECT_FALSE(watch_.watch(1, dir_.file("absent").c_str())) << "no file";
  EXPECT_FALSE(watch_.watch(1, nullptr)) << "no path";
  // Stopped and started again, it watches as before.
  watch_.stop();
  start();
  ASSERT_TRUE(watch_.watch(1, pad.c_str()));
  send(plug(pad), "x");
  EXPECT_EQ(wakes_after(0), 1);
}

}  // namespace
}  // namespace vx::window
