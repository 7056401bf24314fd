#pragma once
// The device files of the game controllers plugged in, watched on a thread
// of their own that sleeps in poll(2) until one of them has something to
// read or hangs up, and then calls its owner's wake. So the window can wait
// for its events without a deadline while a controller rests, and still
// learn of a button at once: SDL would otherwise look at every controller
// each millisecond while it waits.
//
// The watch opens each file a second time for itself and reads its own copy
// of what the device sends only to know that something came; SDL reads its
// copy when it is asked. Written without SDL, tested with named pipes.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::window {

class DeviceWatch {
 public:
  DeviceWatch() = default;
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // Starts the thread, which calls `wake` (on that thread) each time a file
  // watched has something new to read or hangs up. False when no thread can
  // be started: then nothing is watched.
  bool start(std::function<void()> wake);
  // Ends the thread and closes every file, as its end does.
  void stop();
  ~DeviceWatch() { stop(); }
  bool started() const { return thread_.joinable(); }

  // Watches `path` (a device file) for the controller numbered `id`. False
  // when the watch has not started or the file cannot be opened for reading.
  bool watch(int id, const char* path);
  // Stops watching the controller `id`'s file, if it was watched.
  void forget(int id);
  // The controllers whose file hung up (the device went away) since the
  // last call: each is told once and no longer watched.
  std::vector<int> take_hung_up();

 private:
  struct File {
    int id;
    int fd;
  };
  void run();
  void signal();  // wakes the thread to look at its files again

  std::function<void()> wake_;
  std::thread thread_;
  int control_ = -1;  // an eventfd: the thread's files changed, or it must end
  std::mutex mutex_;  // guards what follows
  bool stopping_ = false;
  std::vector<File> files_;
  std::vector<int> to_close_;  // forgotten, closed by the thread once it no longer polls them
  std::vector<int> hung_up_;
};

}  // namespace vx::window
